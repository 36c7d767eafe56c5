#!/usr/bin/env python3
"""Keystrokes through `korvessa serve` as a browser sends them.

Starts the browser host on an empty data folder, opens a new project on the product step,
then types into the title one character per action: once over one kept-alive connection
(as browsers do) and once over a fresh connection per action. Prints the median and the
99th percentile of each, and their ratio: a kept-alive connection must answer as fast as a
fresh one (no delayed-ACK stall).

    python3 bench/keystroke_http.py [--binary build/korvessa] [--keys 200]
"""
import argparse
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", default=os.path.join(root, "build", "korvessa"))
parser.add_argument("--keys", type=int, default=200)
args = parser.parse_args()

work = tempfile.mkdtemp(prefix="korvessa-keystroke-bench-")
server = subprocess.Popen(
    [args.binary, "serve", "--port", "0", "--data-dir", os.path.join(work, "data")],
    stdout=subprocess.PIPE,
    stderr=subprocess.DEVNULL,
    text=True,
)
try:
    address = None
    while address is None:
        line = server.stdout.readline()
        if not line:
            raise SystemExit("korvessa serve printed no address")
        found = re.search(r"http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)", line)
        if found:
            address = (int(found.group(1)), found.group(2))
    port, token = address
    headers = {
        "Host": f"127.0.0.1:{port}",
        "X-Korvessa-Token": token,
        "Content-Type": "application/json",
    }

    def post(connection, path, body):
        connection.request("POST", path, body=json.dumps(body), headers=headers)
        response = connection.getresponse()
        data = response.read()
        if response.status != 200:
            raise SystemExit(f"{path}: HTTP {response.status} {data[:200]!r}")
        return data

    kept = http.client.HTTPConnection("127.0.0.1", port)
    post(kept, "/api/start", {"lang": "en"})
    post(kept, "/api/action", {"type": "newProject"})
    post(kept, "/api/action", {"type": "setStep", "step": 1})

    def type_keys(connection_for_key):
        title, times = "", []
        for i in range(args.keys):
            title += "abcdefghijklmnopqrstuvwxyz"[i % 26]
            connection = connection_for_key()
            started = time.perf_counter()
            post(connection, "/api/action",
                 {"type": "setProductField", "field": "title", "text": title})
            times.append((time.perf_counter() - started) * 1000)
            if connection is not kept:
                connection.close()
        times.sort()
        return statistics.median(times), times[min(len(times) - 1, len(times) * 99 // 100)]

    kept_median, kept_p99 = type_keys(lambda: kept)
    fresh_median, fresh_p99 = type_keys(lambda: http.client.HTTPConnection("127.0.0.1", port))
    print(f"kept-alive connection: median {kept_median:.2f} ms, p99 {kept_p99:.2f} ms")
    print(f"fresh connections:     median {fresh_median:.2f} ms, p99 {fresh_p99:.2f} ms")
    print(f"kept-alive / fresh medians: {kept_median / fresh_median:.2f}")
finally:
    server.terminate()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
