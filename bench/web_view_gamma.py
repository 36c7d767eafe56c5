#!/usr/bin/env python3
"""How the web view draws a PNG's gAMA chunk, beside what the program makes of the same file.

Writes 8-bit RGB PNGs of one grey value with a gAMA chunk (alone, with sRGB's cHRM, beside an
sRGB chunk), draws each in a page of headless chromium (the one the browser tests use),
reads the pixel back through a canvas, and prints the readings as a table, each with the
value `korvessa fit` gives the same file when a binary is named. The readings behind the
gAMA rule of docs/decoding.md come from here.

    python3 bench/web_view_gamma.py [--chromium /usr/bin/chromium] [--binary build/korvessa]
"""
import argparse
import base64
import json
import os
import re
import struct
import subprocess
import tempfile
import zlib

GAMMAS = [None, 35000, 43000, 44000, 45000, 45455, 46000, 47000, 48000, 55000, 70000, 100000,
          250000]
VALUES = [32, 64, 128, 192]
# sRGB's white point and primaries.
SRGB_CHRM = struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xffffffff)


def png(value, chunks=b""):
    raw = b"".join(b"\0" + bytes([value] * 3) * 8 for _ in range(8))
    header = struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunks +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def files():
    out = {}
    for value in VALUES:
        for gamma in GAMMAS:
            extra = chunk(b"gAMA", struct.pack(">I", gamma)) if gamma else b""
            out[f"{value} {gamma or '-'} alone"] = png(value, extra)
            if gamma:
                out[f"{value} {gamma} cHRM"] = png(value, extra + chunk(b"cHRM", SRGB_CHRM))
                out[f"{value} {gamma} sRGB"] = png(value, extra + chunk(b"sRGB", b"\0"))
    return out


PAGE = """<!doctype html><body><pre id=out></pre><script>
const items = %s, out = {};
let left = Object.keys(items).length;
for (const [name, url] of Object.entries(items)) {
  const picture = new Image();
  picture.onload = () => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 8;
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    out[name] = context.getImageData(4, 4, 1, 1).data[0];
    if (--left == 0) document.getElementById('out').textContent = JSON.stringify(out);
  };
  picture.src = url;
}
</script>"""


def web_view_readings(chromium, pictures, folder):
    urls = {name: "data:image/png;base64," + base64.b64encode(data).decode()
            for name, data in pictures.items()}
    page = os.path.join(folder, "gamma.html")
    with open(page, "w") as f:
        f.write(PAGE % json.dumps(urls))
    dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                          "--virtual-time-budget=5000", "--dump-dom", "file://" + page],
                         capture_output=True, text=True, timeout=120).stdout
    return json.loads(re.search(r'<pre id="out">(.*?)</pre>', dom).group(1))


def program_reading(binary, data, folder):
    source = os.path.join(folder, "source.png")
    with open(source, "wb") as f:
        f.write(data)
    target = os.path.join(folder, "fitted.jpg")
    # Etsy's first slot is a JPEG: a flat grey keeps its value through it.
    subprocess.run([binary, "fit", source, "--platform", "etsy", "--out", target, "--force"],
                   check=True, capture_output=True)
    middle = subprocess.run(["vips", "getpoint", target, "10", "10"], capture_output=True,
                            text=True, check=True).stdout.split()
    return int(float(middle[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--chromium", default=os.environ.get("KORVESSA_CHROMIUM",
                                                             "/usr/bin/chromium"))
    parser.add_argument("--binary")
    args = parser.parse_args()
    pictures = files()
    with tempfile.TemporaryDirectory() as folder:
        readings = web_view_readings(args.chromium, pictures, folder)
        print("value gAMA with: web view" + (" | program" if args.binary else ""))
        for name, data in pictures.items():
            line = f"{name}: {readings[name]}"
            if args.binary:
                line += f" | {program_reading(args.binary, data, folder)}"
            print(line)


if __name__ == "__main__":
    main()
