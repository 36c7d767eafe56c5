#!/usr/bin/env python3
"""Keystrokes through `korvessa serve` as a browser sends them.

Starts the browser host on an empty data folder, opens a new project on the product step,
then types into the title one character per action: once over one kept-alive connection
(as browsers do) and once over a fresh connection per action, then over the kept-alive
connection as the page does, naming the view it holds so that each answer carries only the
view's changes. Prints the median and the 99th percentile of each, and their ratio: a
kept-alive connection must answer as fast as a fresh one (no delayed-ACK stall). Also the
answer's median size, whole and as changes.

    python3 bench/keystroke_http.py [--binary build/korvessa] [--keys 200]
"""
import argparse
import http.client
import json
import os
import shutil
import statistics
import tempfile
import time

import serve_host

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", default=os.path.join(root, "build", "korvessa"))
parser.add_argument("--keys", type=int, default=200)
args = parser.parse_args()

work = tempfile.mkdtemp(prefix="korvessa-keystroke-bench-")
server, port, token = serve_host.start(args.binary, os.path.join(work, "data"))
try:
    headers = serve_host.headers(port, token)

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

    def type_keys(connection_for_key, patches=False):
        title, times, sizes, serial = "", [], [], None
        for i in range(args.keys):
            title += "abcdefghijklmnopqrstuvwxyz"[i % 26]
            connection = connection_for_key()
            path = "/api/action" if serial is None else f"/api/action?view={serial}"
            started = time.perf_counter()
            answer = post(connection, path,
                          {"type": "setProductField", "field": "title", "text": title})
            times.append((time.perf_counter() - started) * 1000)
            sizes.append(len(answer))
            if patches:
                serial = json.loads(answer)["viewSerial"]
            if connection is not kept:
                connection.close()
        times.sort()
        return (statistics.median(times), times[min(len(times) - 1, len(times) * 99 // 100)],
                statistics.median(sizes))

    kept_median, kept_p99, whole = type_keys(lambda: kept)
    fresh_median, fresh_p99, _ = type_keys(lambda: http.client.HTTPConnection("127.0.0.1", port))
    patch_median, patch_p99, patch = type_keys(lambda: kept, patches=True)
    print(f"kept-alive connection: median {kept_median:.2f} ms, p99 {kept_p99:.2f} ms")
    print(f"fresh connections:     median {fresh_median:.2f} ms, p99 {fresh_p99:.2f} ms")
    print(f"kept-alive, changes:   median {patch_median:.2f} ms, p99 {patch_p99:.2f} ms")
    print(f"answer size: whole view {whole:.0f} B, changes {patch:.0f} B")
    print(f"kept-alive / fresh medians: {kept_median / fresh_median:.2f}")
finally:
    server.terminate()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
