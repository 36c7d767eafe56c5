"""Reads import files back as a seller's tools would: each file with Python's csv module, and
with LibreOffice Calc (converted to .xlsx headless, then the cells read from the workbook).

usage: read_feeds.py PROFILE_DIR FILE...  (.tsv files are tab-separated, others comma)
Prints one JSON object: {file: {"python": [[cell, ...], ...], "office": [[[kind, text], ...]]}}
where kind is "s" (text), "n" (number), "b" (TRUE or FALSE), "f" (a formula) or "" (empty); "office" is null when
LibreOffice is not installed.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def column_number(ref):
    n = 0
    for ch in ref:
        if ch.isalpha():
            n = n * 26 + ord(ch.upper()) - 64
    return n - 1


def read_xlsx(path):
    with zipfile.ZipFile(path) as book:
        strings = []
        if "xl/sharedStrings.xml" in book.namelist():
            for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
                strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
        sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.find("m:sheetData", NS).findall("m:row", NS):
        cells = []
        for c in row.findall("m:c", NS):
            index = column_number(c.get("r"))
            while len(cells) < index:
                cells.append(["", ""])
            value = c.find("m:v", NS)
            text = value.text if value is not None and value.text is not None else ""
            if c.find("m:f", NS) is not None:
                cells.append(["f", text])
            elif c.get("t") == "s":
                cells.append(["s", strings[int(text)]])
            elif c.get("t") == "b":
                cells.append(["b", "TRUE" if text == "1" else "FALSE"])
            elif c.get("t") in ("str", "inlineStr"):
                cells.append(["s", text])
            elif text:
                cells.append(["n", text])
            else:
                cells.append(["", ""])
        rows.append(cells)
    return rows


def main():
    profile, files = sys.argv[1], sys.argv[2:]
    office = shutil.which("soffice")
    out = {}
    for path in files:
        tab = path.endswith(".tsv")
        with open(path, newline="", encoding="utf-8") as f:
            python_rows = list(csv.reader(f, delimiter="\t" if tab else ","))
        office_rows = None
        if office:
            folder = os.path.dirname(path)
            # Separator, text delimiter ("), UTF-8 (76), from line 1: as a seller's dialog.
            options = ("CSV:9,34,76,1" if tab else "CSV:44,34,76,1")
            subprocess.run([office, "-env:UserInstallation=file://" + profile, "--headless",
                            "--infilter=" + options, "--convert-to", "xlsx", "--outdir", folder,
                            path], check=True, capture_output=True)
            office_rows = read_xlsx(os.path.splitext(path)[0] + ".xlsx")
        out[os.path.basename(path)] = {"python": python_rows, "office": office_rows}
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
