#!/usr/bin/env python3
"""fensum-tree and fensum-compare over whole trees against the peers that check trees.

Makes two trees under --scratch: a copy of /usr/include (about 8,000 files, nested) and a generated
one of 100,000 small files in 1,000 directories, and a copy of each for the comparison. Times, as
the median of --runs runs (every command once per round, in turn), each command on each tree with
its pages in the cache and with them dropped before every run (posix_fadvise(POSIX_FADV_DONTNEED)
on every file), on every processor and on one (taskset -c 0), and takes the median over the rounds
of the fastest peer's time over ours in the same round. Prints a Markdown table and writes it to
--out/tree_peers.md; with --check, fails unless each of ours is faster than every peer by that
ratio.

Peers: rhash -r --crc32, hashdeep -r, find piped to xargs cksum and to xargs sha256sum for the
report; diff -rq and
rsync -nac for the comparison (apt-get install rhash hashdeep rsync).

With --parallel-cksum, only fensum-tree on the generated tree, its pages cached, against find piped
to xargs -P (one cksum per processor, 7,000 files each): ours over that peer, paired, on every
processor and on one.

With --calls PROGRAM (bench/tree_calls.cpp, built by the bench preset as bench/tree_calls), the
comparisons also time the system calls alone that reading both trees with the programs' locks
takes, and give the fastest peer's time over theirs: what no comparison that keeps the locks can
beat.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time


def make_include_copy(root):
    if not os.path.isdir(root):
        shutil.copytree("/usr/include", root, symlinks=True)


def make_generated(root, files, per_directory):
    if os.path.isdir(root):
        return
    rng = random.Random(7)
    os.makedirs(root)
    for n in range(files):
        directory = os.path.join(root, "d%02d" % (n // per_directory // 10), "s%d" % (n // per_directory % 10))
        if n % per_directory == 0:
            os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "f%05d.dat" % n), "wb") as out:
            out.write(rng.randbytes(rng.randint(64, 2048)))


def copy_of(root):
    copy = root + ".copy"
    if not os.path.isdir(copy):
        subprocess.run(["cp", "-a", root, copy], check=True)
    return copy


def drop_pages(roots):
    for root in roots:
        for directory, _, names in os.walk(root):
            for name in names:
                path = os.path.join(directory, name)
                try:
                    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
                except OSError:
                    continue
                try:
                    os.fsync(fd)
                    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                finally:
                    os.close(fd)


def time_once(words, cached, roots, one_core):
    if not cached:
        drop_pages(roots)
    if one_core:
        words = ["taskset", "-c", "0"] + words
    start = time.perf_counter()
    subprocess.run(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build tree with fensum-tree and fensum-compare")
    parser.add_argument("--scratch", default="/var/tmp/fensum-tree-bench")
    parser.add_argument("--out", default="build/bench-output")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--files", type=int, default=100000, help="files of the generated tree")
    parser.add_argument("--quick", action="store_true", help="the include copy only, cached only")
    parser.add_argument("--check", action="store_true", help="fail unless ours is faster than every peer")
    parser.add_argument("--calls", help="bench/tree_calls: the comparison's system calls alone, timed beside")
    parser.add_argument("--parallel-cksum", action="store_true",
                        help="fensum-tree on the generated tree against find | xargs -P cksum, cached")
    args = parser.parse_args()

    tree = os.path.abspath(os.path.join(args.build, "fensum-tree"))
    compare = os.path.abspath(os.path.join(args.build, "fensum-compare"))
    os.makedirs(args.scratch, exist_ok=True)
    trees = [("/usr/include copy", os.path.join(args.scratch, "include"))]
    make_include_copy(trees[0][1])
    if not args.quick:
        trees.append(("%d files" % args.files, os.path.join(args.scratch, "many")))
        make_generated(trees[1][1], args.files, 100)

    def report_commands(root):
        quoted = "'" + root + "'"
        return [
            ("fensum-tree", [tree, root]),
            ("rhash -r --crc32", ["rhash", "-r", "--crc32", root]),
            ("hashdeep -r", ["hashdeep", "-r", root]),
            ("find, xargs cksum", ["sh", "-c", "find " + quoted + " -type f -print0 | xargs -0 cksum"]),
            ("find, xargs sha256sum", ["sh", "-c", "find " + quoted + " -type f -print0 | xargs -0 sha256sum"]),
        ]

    calls_name = "calls alone"

    def compare_commands(root, copy):
        commands = [
            ("fensum-compare DIR DIR", [compare, root, copy]),
            ("diff -rq", ["diff", "-rq", root, copy]),
            ("rsync -nac", ["rsync", "-nac", root + "/", copy + "/"]),
        ]
        if args.calls:
            commands.append((calls_name, [os.path.abspath(args.calls), root, copy]))
        return commands

    if args.parallel_cksum:
        return against_parallel_cksum(tree, trees[1][1], args.runs)

    rows = []
    for label, root in trees:
        copy = copy_of(root)
        for cached in [True] if args.quick else [True, False]:
            for one_core in (False, True):
                setting = "%s, %s, %s" % (label, "cached" if cached else "uncached", "1 core" if one_core else "all cores")
                for commands, roots in ((report_commands(root), [root]), (compare_commands(root, copy), [root, copy])):
                    times = {}
                    for name, words in commands:
                        time_once(words, True, roots, one_core)  # a first run fills the cache
                        times[name] = []
                    # Every command once per round, in turn, so that a busy moment falls on all alike.
                    for _ in range(args.runs):
                        for name, words in commands:
                            times[name].append(time_once(words, cached, roots, one_core))
                    medians = [(name, statistics.median(values)) for name, values in times.items()]
                    # Paired: each round's fastest peer over ours in that round, so that a busy
                    # moment, which slows the commands of its round alike, cancels out.
                    peers = [name for name, _ in commands[1:] if name != calls_name]

                    def paired(over):
                        return statistics.median(
                            min(times[name][r] for name in peers) / times[over][r] for r in range(args.runs))

                    ratio = paired(commands[0][0])
                    limit = paired(calls_name) if calls_name in times else None
                    rows.append((setting, medians, ratio, limit))
                    print(setting + ": " + ", ".join("%s %.3f s" % m for m in medians) +
                          ", fastest peer / ours %.2f" % ratio +
                          ("" if limit is None else ", fastest peer / calls alone %.2f" % limit), flush=True)

    lines = []
    for setting, medians, ratio, limit in rows:
        lines.append("| %s | %s %.3f | %s | %.2f | %s |" % (
            setting, medians[0][0], medians[0][1], ", ".join("%s %.3f" % p for p in medians[1:]), ratio,
            "" if limit is None else "%.2f" % limit))
    table = ["| tree, pages, processors | ours (median s) | peers (median s) | fastest peer / ours, paired "
             "| fastest peer / calls alone, paired |",
             "|---|---|---|---:|---:|"] + lines
    text = "\n".join(table) + "\n"
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "tree_peers.md"), "w") as out:
        out.write(text)
    print(text)
    slower = [setting for setting, _, ratio, _ in rows if ratio <= 1]
    if slower:
        print("not faster than every peer: " + "; ".join(slower), file=sys.stderr)
    return 1 if slower and args.check else 0


def against_parallel_cksum(tree, root, runs):
    processors = os.cpu_count()
    peer = "find '%s' -type f -print0 | xargs -0 -P %d -n 7000 cksum" % (root, processors)
    commands = [("fensum-tree", [tree, root]), ("find, xargs -P cksum", ["sh", "-c", peer])]
    for one_core in (False, True):
        times = {name: [] for name, _ in commands}
        for name, words in commands:
            time_once(words, True, [root], one_core)  # a first run fills the cache
        for _ in range(runs):
            for name, words in commands:
                times[name].append(time_once(words, True, [root], one_core))
        ratio = statistics.median(times["fensum-tree"][r] / times["find, xargs -P cksum"][r] for r in range(runs))
        print("%s, cached, %s: fensum-tree %.3f s, %s %.3f s, ours / peer %.2f (paired, %d rounds)" % (
            os.path.basename(root), "1 core" if one_core else "all %d cores" % processors,
            statistics.median(times["fensum-tree"]), commands[1][0], statistics.median(times[commands[1][0]]),
            ratio, runs), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
