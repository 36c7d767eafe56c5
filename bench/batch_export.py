#!/usr/bin/env python3
"""Batch export against single exports, in CPU time.

Makes five project files (the demo project, each with its own name and a picture of its own
drawn from the program's icon at 1600 x 1600), then exports them once one by one, one
`korvessa export FILE` per project, and once in one batch, `korvessa export FILE...`, and
compares the CPU time (user + system of the exporting processes) of the two. Each way runs
`--rounds` times, alternating, and the figure is the ratio of the medians: a batch should
cost no more than 1.1 times the five single exports.

    python3 bench/batch_export.py [--binary build/korvessa] [--rounds 3]
"""
import argparse
import base64
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", default=os.path.join(root, "build", "korvessa"))
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--projects", type=int, default=5)
args = parser.parse_args()

env = dict(os.environ, SOURCE_DATE_EPOCH="1797307409")
work = tempfile.mkdtemp(prefix="korvessa-batch-bench-")


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(arguments):
    subprocess.run([args.binary] + arguments, cwd=work, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


try:
    demo = json.loads(subprocess.run([args.binary, "demo"], env=env, check=True,
                                     capture_output=True).stdout)
    files = []
    for i in range(args.projects):
        picture = subprocess.run(
            ["rsvg-convert", "--width", "1600", "--height", "1600", "--background-color",
             "#%02x8040" % (40 * i), os.path.join(root, "resources", "icon.svg")],
            check=True, capture_output=True).stdout
        project = json.loads(json.dumps(demo))
        project["project"]["id"] = "bench-%d" % i
        project["project"]["name"] = "Bench project %d" % i
        project["project"]["images"] = [{
            "id": "picture-%d" % i, "name": "picture-%d.png" % i, "mediaType": "image/png",
            "dataUrl": "data:image/png;base64," + base64.b64encode(picture).decode(),
            "roles": ["productMain", "cover", "gallery", "thumbnail"]}]
        name = "project-%d.kpublish" % i
        with open(os.path.join(work, name), "w") as out:
            json.dump(project, out, ensure_ascii=False, indent=2)
        files.append(name)

    singles, batches = [], []
    for round_ in range(args.rounds):
        for way in ("single", "batch"):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            before = children_cpu()
            if way == "single":
                for name in files:
                    run(["export", name, "--out", "out"])
            else:
                run(["export"] + files + ["--out", "out"])
            spent = children_cpu() - before
            (singles if way == "single" else batches).append(spent)
            print("round %d %-6s %.2f s CPU" % (round_ + 1, way, spent), file=sys.stderr)

    single, batch = statistics.median(singles), statistics.median(batches)
    print("single exports of %d projects: %.2f s CPU (median of %d)" % (len(files), single, args.rounds))
    print("one batch export of the same:   %.2f s CPU" % batch)
    print("batch / sum of singles: %.3f (goal: at most 1.1)" % (batch / single))
finally:
    shutil.rmtree(work, ignore_errors=True)
