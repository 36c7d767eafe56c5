#!/usr/bin/env python3
"""Memory of `korvessa serve` across five exports in a row.

Imports a project with five photo-sized pictures into an empty data folder, set for every
marketplace platform and all six sales languages, starts the browser host, opens it and
asks for five exports one after the other, each to its end (from the second on, the
pictures come from the render cache, unless --cold empties it before each export). Prints the host's resident
memory before, its peak after each export (VmHWM) and its resident memory after each: the
peak must stay under 300 MB and must not grow from one export to the next.

    python3 bench/export_memory.py [--binary build/korvessa] [--exports 5] [--cold]
"""
import argparse
import base64
import http.client
import json
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

import serve_host

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", default=os.path.join(root, "build", "korvessa"))
parser.add_argument("--exports", type=int, default=5)
parser.add_argument("--cold", action="store_true",
                    help="empty the render cache before each export, so every export renders")
args = parser.parse_args()


def photo_png(seed, width=1000, height=750):
    """A photo-like picture: smooth colour fields with grain, as PNG."""
    rng = random.Random(seed)
    cx, cy = rng.randrange(width), rng.randrange(height)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            g = rng.randrange(12)
            rows += bytes(((int(d) + seed * 40 + g) % 256, (x * 255 // width + g) % 256,
                           (y * 255 // height + g) % 256))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def memory(pid):
    status = open(f"/proc/{pid}/status").read()
    def field(name):
        return int(re.search(rf"^{name}:\s+(\d+) kB", status, re.M).group(1)) / 1024
    return field("VmRSS"), field("VmHWM")


work = tempfile.mkdtemp(prefix="korvessa-export-memory-bench-")
data_dir = os.path.join(work, "data")
try:
    demo = json.loads(subprocess.run([args.binary, "demo"], check=True, capture_output=True,
                                     text=True).stdout)
    project = demo["project"]
    project.update({"id": "bench-export-memory", "name": "Export memory bench",
                    "group": "marketplace", "scopeMode": "all", "salesLanguageSelection": "all"})
    roles = [["main", "gallery"], ["gallery"], ["gallery"], ["gallery", "pin"], ["gallery"]]
    project["images"] = [
        {"id": f"photo-{k}", "name": f"photo-{k}.png", "mediaType": "image/png",
         "roles": roles[k],
         "dataUrl": "data:image/png;base64," + base64.b64encode(photo_png(k)).decode()}
        for k in range(5)
    ]
    project_file = os.path.join(work, "bench.kpublish")
    with open(project_file, "w") as out:
        json.dump(demo, out)
    subprocess.run([args.binary, "import", project_file, "--data-dir", data_dir], check=True,
                   capture_output=True)

    server, port, token = serve_host.start(args.binary, data_dir, stderr=None)
    try:
        headers = serve_host.headers(port, token)
        connection = http.client.HTTPConnection("127.0.0.1", port)

        def call(method, path, body=None):
            connection.request(method, path, body=None if body is None else json.dumps(body),
                               headers=headers)
            response = connection.getresponse()
            data = response.read()
            if response.status != 200:
                raise SystemExit(f"{path}: HTTP {response.status} {data[:200]!r}")
            return json.loads(data) if data else None

        view = call("POST", "/api/start", {"lang": "en"})
        # The import gave the project an id of its own: found by its name.
        rows = view["home"]["rows"]
        ids = [row["id"] for row in rows if row["name"] == "Export memory bench"]
        if not ids:
            raise SystemExit(f"the imported project is not listed: {rows}")
        call("POST", "/api/action", {"type": "openProject", "id": ids[0]})
        rss, _ = memory(server.pid)
        print(f"before: resident {rss:.0f} MB")
        peaks = []
        for n in range(args.exports):
            if args.cold:
                shutil.rmtree(os.path.join(data_dir, "render-cache"), ignore_errors=True)
            started = time.perf_counter()
            call("POST", "/api/action", {"type": "export"})
            while call("GET", "/api/progress")["longWork"]:
                time.sleep(0.1)
            answer = call("POST", "/api/action", {"type": "collectWork"})
            seconds = time.perf_counter() - started
            if not any(e.get("kind") == "download" for e in answer.get("effects", [])):
                raise SystemExit(f"export {n + 1} handed over no archive: {answer.get('effects')}")
            rss, peak = memory(server.pid)
            peaks.append(peak)
            print(f"export {n + 1}: {seconds:.1f} s, peak {peak:.0f} MB, resident after {rss:.0f} MB")
        print(f"peak of all: {max(peaks):.0f} MB (goal under 300 MB); "
              f"growth from the first export to the last: {peaks[-1] - peaks[0]:+.0f} MB")
    finally:
        server.terminate()
        server.wait()
finally:
    shutil.rmtree(work, ignore_errors=True)
