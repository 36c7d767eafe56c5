#!/usr/bin/env python3
"""CPU time of short commands, beside /bin/true in the same run.

Runs each command many times and prints the median CPU time (user + system, the process and
its children) and its ratio to /bin/true's: what starting the program costs before it does
any work.

    python3 bench/command_start.py [--binary build/korvessa] [--runs 30]
"""
import argparse
import os
import resource
import statistics
import subprocess

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", default=os.path.join(root, "build", "korvessa"))
parser.add_argument("--runs", type=int, default=30)
args = parser.parse_args()


def cpu_ms(command):
    times = []
    for _ in range(args.runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000)
    return statistics.median(times)


floor = cpu_ms(["/bin/true"])
print(f"{'/bin/true':28} {floor:7.1f} ms")
for command in (["--version"], ["platforms", "--json"]):
    ms = cpu_ms([args.binary] + command)
    print(f"{'korvessa ' + ' '.join(command):28} {ms:7.1f} ms  ({ms / max(floor, 0.1):.0f}x /bin/true)")
