#!/usr/bin/env python3
"""fensum-compare DIR DIR on two trees of many small files: wall time, peak resident memory and the
bytes written to temporary files, in paired rounds against a build of another commit.

    bench/walked_compare.py --old OLD/fensum-compare [--compare build/fensum-compare]
                            [--files 200000] [--directories 2000] [--memory 16M] [--rounds 3]
                            [--work DIR]

The trees are made once under --work (default $TMPDIR or /tmp): the copy has one file in 1,000
changed, one in 10,000 lost and 100 added. Temporary-file bytes are the bytes the run wrote less
what it printed (its /proc io counters, read once it has ended and before it is reaped)."""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time


STAMP = 712072800  # one last-write stamp for every file, so that only the damage differs


def make_trees(work, files, directories):
    root = os.path.join(work, f"walked-{files}-{directories}")
    if os.path.exists(os.path.join(root, "done")):
        return root
    per = files // directories
    for side in ("a", "b"):
        for d in range(directories):
            top = os.path.join(root, side, f"t{d % 40:02d}", f"dir{d:05d}")
            os.makedirs(top, exist_ok=True)
            for f in range(per):
                n = d * per + f
                if side == "b" and n % 10000 == 5:
                    continue  # lost
                data = f"file {n}\n"
                if side == "b" and n % 1000 == 7:
                    data = f"changed {n}\n"
                path = os.path.join(top, f"f{f:05d}.txt")
                with open(path, "w") as out:
                    out.write(data)
                os.utime(path, (STAMP, STAMP))
    for k in range(100):
        path = os.path.join(root, "b", "t00", f"added{k:03d}")
        with open(path, "w") as out:
            out.write(f"added {k}\n")
        os.utime(path, (STAMP, STAMP))
    open(os.path.join(root, "done"), "w").close()
    return root


def run(program, args):
    """seconds, peak MiB, temporary-file MiB and the last line of one run."""
    start = time.monotonic()
    with open(os.devnull, "w") as null, open(os.path.join(args.work, "walked-out.txt"), "w") as out:
        child = subprocess.Popen([program, "--quiet", *(["--memory=" + args.memory] if args.memory else []),
                                  os.path.join(args.trees, "a"), os.path.join(args.trees, "b")],
                                 stdout=out, stderr=null)
        os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
        with open(f"/proc/{child.pid}/io") as io:
            counters = dict(line.split(": ") for line in io.read().splitlines())
        _, _, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    printed = os.path.getsize(os.path.join(args.work, "walked-out.txt"))
    with open(os.path.join(args.work, "walked-out.txt")) as out:
        last = out.read().splitlines()[-1]
    return seconds, usage.ru_maxrss / 1024, (int(counters["wchar"]) - printed) / 2**20, last


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compare", default="build/fensum-compare")
    parser.add_argument("--old", required=True)
    parser.add_argument("--files", type=int, default=200000)
    parser.add_argument("--directories", type=int, default=2000)
    parser.add_argument("--memory", default="16M")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default=os.environ.get("TMPDIR", "/tmp"))
    args = parser.parse_args()
    args.trees = make_trees(args.work, args.files, args.directories)
    programs = {"old": os.path.realpath(args.old), "new": os.path.realpath(args.compare)}
    figures = {name: [] for name in programs}
    load = open("/proc/loadavg").read().split()[:3]
    for _ in range(args.rounds):
        for name, program in programs.items():
            figures[name].append(run(program, args))
    print(f"load before: {' '.join(load)}; after: {' '.join(open('/proc/loadavg').read().split()[:3])}; "
          f"{os.cpu_count()} processors; {args.rounds} paired rounds, medians")
    print()
    print("| files | directories | --memory | build | time (s) | peak RSS (MiB) | temporary files (MiB) | summary |")
    print("|---:|---:|---|---|---:|---:|---:|---|")
    for name in programs:
        rows = figures[name]
        median = [statistics.median(row[k] for row in rows) for k in range(3)]
        print(f"| {args.files:,} | {args.directories:,} | {args.memory or 'default'} | {name} | {median[0]:.2f} | "
              f"{median[1]:.0f} | {median[2]:.1f} | {rows[-1][3]} |")


if __name__ == "__main__":
    sys.exit(main())
