#!/usr/bin/env python3
"""Runs a command with its standard output in OUT and prints its wall seconds, peak resident MiB and
the MiB it wrote other than to OUT (its temporary files), from its /proc io counters read once it has
ended and before it is reaped; then the last line of OUT.

    bench/run_measured.py OUT COMMAND [ARG...]"""
import os
import subprocess
import sys
import time


def main():
    out_path, command = sys.argv[1], sys.argv[2:]
    start = time.monotonic()
    with open(out_path, "w") as out, open(os.devnull, "w") as null:
        child = subprocess.Popen(command, stdout=out, stderr=null)
        os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
        with open(f"/proc/{child.pid}/io") as io:
            counters = dict(line.split(": ") for line in io.read().splitlines())
        _, _, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    written = (int(counters["wchar"]) - os.path.getsize(out_path)) / 2**20
    with open(out_path) as out:
        lines = out.read().splitlines()
    print(f"{seconds:.2f} | {usage.ru_maxrss / 1024:.0f} | {written:.1f} | {lines[-1] if lines else ''}")


if __name__ == "__main__":
    sys.exit(main())
