#!/usr/bin/env python3
"""Times fensum as a whole against the tools a user might pick instead.

A 1 GiB file in the page cache: fensum against `dd bs=32767` (the floor for fensum's read pattern),
rhash --crc32, 7z h, python's zlib.crc32 in 32,767-byte reads and cksum. Then 20,000 and 40,000
files of 1 KiB: fensum against cksum over the same files. Also the peak memory of fensum on a 1 MiB,
a 64 MiB and the 1 GiB file.

Then the runs of reading ahead (--part read-ahead), each a median of paired runs (every command
once per round, in turn): 20,000 files of 1 KiB and the 1 GiB file, each with their pages in the
cache and dropped before each run (posix_fadvise(POSIX_FADV_DONTNEED) on every file, from here),
and 100,000 files, each against cksum, rhash --crc32, 7z h and FENSUM_JOBS=1, the small files also
against `ls | xargs -P $(nproc) cksum`, the large one against dd and against as many dd processes as
fensum has threads on it, each copying a part (the limit of the copy out of the cache, with no CRC), on
all processors and on two (taskset); FENSUM_JOBS=1 against the program before (--before); the host's
calls alone on the small files (bench/small_files_floor.cpp, --floor), the limit; and the peak memory
of both ways of
reading. Each target is a ratio of two times of the same run.

Needs hyperfine, rhash, 7z (p7zip-full), GNU time, coreutils, util-linux (taskset) and gnuplot; only
the Python standard library.
Data goes under --data (default /tmp/fensum-bench), results into --out (default build/bench-output):
whole_program.md (the table), whole_program.json (hyperfine's figures) and whole_program.png;
read_ahead.md, read_ahead.json and read_ahead.png.
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time

BIG_SIZE = 1 << 30
SMALL_SIZE = 1024
READ_CHUNK = 32767


def ensure_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 1 << 24)
            f.write(os.urandom(n))
            left -= n


def ensure_small_files(directory, count):
    os.makedirs(directory, exist_ok=True)
    names = [f"F{i:05d}.BIN" for i in range(count)]
    if len(os.listdir(directory)) != count:
        for name in names:
            ensure_file(os.path.join(directory, name), SMALL_SIZE)


def hyperfine(commands, cwd, runs, json_path):
    args = ["hyperfine", "--warmup", "1", "--runs", str(runs), "--export-json", json_path, "--style", "basic"]
    for label, command in commands:
        args += ["--command-name", label, command]
    subprocess.run(args, cwd=cwd, check=True, stdout=sys.stderr)
    with open(json_path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def peak_memory_kib(argv, cwd):
    # Through GNU time: a child forked straight from Python would report Python's own size, which
    # the kernel counts into the peak of the process that execs the program.
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.strip().splitlines()[-1])


def write_plot(rows, runs, out_dir, name="whole_program",
               title="fensum and other tools: 1 GiB file in the page cache, and 1 KiB files"):
    """Bar chart of (label, mean, stddev) rows into name.png; fensum's bars in blue."""
    data_path = os.path.join(out_dir, f"{name}.dat")
    with open(data_path, "w") as out:
        for label, mean, stddev in rows:
            colour = 0x3060C0 if label.split(": ")[-1].startswith("fensum") else 0xA0A0A0
            out.write(f"\"{label}\" {mean:.4f} {stddev:.4f} {colour}\n")
    png = os.path.join(out_dir, f"{name}.png")
    script = f"""
set terminal pngcairo size 1200,560 font ",9"
set output '{png}'
set title '{title}'
set ylabel 'seconds (mean of {runs} runs)'
set style fill solid 0.8
set boxwidth 0.6
set grid ytics
set yrange [0:*]
set xtics rotate by -35 left
plot '{data_path}' using 0:2:4:xtic(1) with boxes lc rgb variable notitle, \\
     '' using 0:2:3 with yerrorbars lc rgb 'black' pt 0 notitle
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return png


def text_plot(groups, width=48):
    """Bars of text for the README, a fenced block: groups of (title, [(label, seconds)]), each
    scaled to its own longest bar."""
    lines = ["```"]
    for title, rows in groups:
        lines.append(title)
        longest = max(seconds for _, seconds in rows)
        for label, seconds in rows:
            bar = "#" * max(1, round(width * seconds / longest))
            lines.append(f"  {label:22s} {bar:{width}s} {seconds:6.3f} s")
    lines.append("```")
    return lines


def write_results(out_dir, name, lines, checks, data):
    """Prints the table lines with the targets met or missed, and writes name.md and name.json."""
    lines = lines + [f"- {'met' if ok else 'MISSED'}: {text}" for text, ok in checks]
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(out_dir, f"{name}.md"), "w") as out:
        out.write(table + "\n")
    with open(os.path.join(out_dir, f"{name}.json"), "w") as out:
        json.dump(data, out, indent=1)


def drop_pages(paths):
    """Drops the cached pages of every file in the directories, or of the files, named, as a run on a
    cold cache sees them."""
    for path in paths:
        if os.path.isdir(path):
            with os.scandir(path) as entries:
                files = [entry.path for entry in entries]
        else:
            files = [path]
        for name in files:
            fd = os.open(name, os.O_RDONLY)
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)


def paired(commands, cwd, runs, prepare=None):
    """Runs every (label, argv, env) once per round, in turn, for runs rounds (after one warm-up
    round); gives each label's times in seconds, round by round."""
    times = {label: [] for label, _, _ in commands}
    for round_ in range(runs + 1):
        for label, argv, env in commands:
            if prepare:
                prepare()
            start = time.perf_counter()
            subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            if round_ > 0:
                times[label].append(time.perf_counter() - start)
    return times


def median_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def read_ahead_runs(args, fensum):
    """The runs of reading ahead; writes read_ahead.md, .json and .png into args.out."""
    environment = dict(os.environ)
    environment.pop("FENSUM_JOBS", None)
    one = dict(environment, FENSUM_JOBS="1")
    small = os.path.join(args.data, "SMALL20K")
    many = os.path.join(args.data, "SMALL100K")
    ensure_small_files(many, 100000)
    small_names = sorted(os.path.join("SMALL20K", n) for n in os.listdir(small))
    processors = len(os.sched_getaffinity(0))
    workers = min(2 * processors, max(processors, 8))

    def tools(files, pattern, extra=()):
        return [("fensum", [fensum, pattern], environment), ("fensum, FENSUM_JOBS=1", [fensum, pattern], one),
                *extra, ("cksum", ["cksum", *files], environment), ("rhash --crc32", ["rhash", "--crc32", *files],
                                                                    environment),
                ("7z h", ["7z", "h", *files], environment)]

    def on_two(commands):
        return [(label, ["taskset", "-c", "0,1", *argv], env) for label, argv, env in commands]

    # The limit of reading the large file on every core: as many processes as fensum has threads on
    # it (the workers and the main thread, at most 16), each copying its part out with dd, no CRC.
    readers = min(workers + 1, 16)
    part = -(-(BIG_SIZE >> 20) // readers)
    parts = (f"for i in $(seq 0 {readers - 1}); do dd if=BIG.BIN of=/dev/null bs=1M skip=$((i * {part})) "
             f"count={part} status=none & done; wait")
    dd = [("dd bs=32767", ["dd", "if=BIG.BIN", "of=/dev/null", f"bs={READ_CHUNK}", "status=none"], environment),
          ("dd bs=1M", ["dd", "if=BIG.BIN", "of=/dev/null", "bs=1M", "status=none"], environment),
          (f"{readers} x dd bs=1M, a part each", ["sh", "-c", parts], environment)]
    xargs = [(f"xargs -P {processors} cksum",
              ["sh", "-c", f"cd SMALL20K && ls | xargs -P {processors} cksum"], environment)]
    big = os.path.join(args.data, "BIG.BIN")
    # Each set: its commands, what readies every run, and its targets: fensum's time over another's.
    sets = {
        "20,000 x 1 KiB, cached": (tools(small_names, "SMALL20K/*", xargs), None,
                                   [("cksum", 0.25), (xargs[0][0], 0.80)]),
        "20,000 x 1 KiB, uncached": (tools(small_names, "SMALL20K/*", xargs), lambda: drop_pages([small]),
                                     [(xargs[0][0], 0.90)]),
        "1 GiB, cached": (tools(["BIG.BIN"], "BIG.BIN", dd), None, [("dd bs=32767", 0.30)]),
        "1 GiB, uncached": (tools(["BIG.BIN"], "BIG.BIN", dd), lambda: drop_pages([big]), [("dd bs=1M", 1.05)]),
    }
    results, lines, checks = {}, [], []
    for cpus in ("all", "2"):
        for name, (commands, prepare, targets) in sets.items():
            if cpus == "2":
                commands = on_two(commands)
            print(f"read ahead: {name}, {cpus} processors", file=sys.stderr)
            t = paired(commands, args.data, args.runs, prepare)
            key = f"{name}, {cpus} processors"
            results[key] = t
            row = [f"{statistics.median(t[label]):.3f}" for label, _, _ in commands]
            labels = [label for label, _, _ in commands]
            lines.append((key, labels, row, {label: median_ratio(t["fensum"], t[label]) for label in labels}))
            if cpus == "all":
                for reference, target in targets:
                    ratio = median_ratio(t["fensum"], t[reference])
                    checks.append((f"{name}: fensum / {reference} = {ratio:.2f} (target at most {target:.2f})",
                                   ratio <= target))
            else:
                ratio = median_ratio(t["fensum"], t["fensum, FENSUM_JOBS=1"])
                checks.append((f"{name}, 2 processors: fensum / FENSUM_JOBS=1 = {ratio:.2f} (target at most 1.00)",
                               ratio <= 1.00))

    print("read ahead: 100,000 files", file=sys.stderr)
    t = paired([("fensum, 100,000 files", [fensum, "SMALL100K/*"], environment),
                ("fensum, 20,000 files", [fensum, "SMALL20K/*"], environment)], args.data, args.runs)
    results["100,000 files"] = t
    linear = statistics.median(t["fensum, 100,000 files"]) / statistics.median(t["fensum, 20,000 files"])
    checks.append((f"100,000 files: {linear:.2f} times the 20,000-file time (target at most 5.20)", linear <= 5.2))

    if args.before:
        print("read ahead: FENSUM_JOBS=1 against the program before", file=sys.stderr)
        for name, pattern in (("20,000 x 1 KiB, cached", "SMALL20K/*"), ("1 GiB, cached", "BIG.BIN")):
            t = paired([("FENSUM_JOBS=1", [fensum, pattern], one), ("before", [args.before, pattern], one)],
                       args.data, args.runs)
            results[f"FENSUM_JOBS=1 against before, {name}"] = t
            ratio = median_ratio(t["FENSUM_JOBS=1"], t["before"])
            checks.append((f"{name}: FENSUM_JOBS=1 / the program before = {ratio:.3f} (target within 3 %)",
                           abs(ratio - 1) <= 0.03))

    floor = {}
    if args.floor:
        # The limit: the host's calls alone on the same files, on as many threads as processors.
        print("read ahead: the host's calls alone (small_files_floor)", file=sys.stderr)
        run = subprocess.run([args.floor, small, str(processors), str(args.runs)], check=True, capture_output=True,
                             text=True)
        for line in run.stdout.splitlines():
            label, _, rest = line.partition(": ")
            floor[label] = float(rest.split("total ")[1].split(" ms")[0]) / 1000
        results["floor"] = floor
        fensum_cached = statistics.median(results["20,000 x 1 KiB, cached, all processors"]["fensum"])
        for label, seconds in floor.items():
            checks.append((f"the limit, 20,000 x 1 KiB cached: the host's calls alone on {processors} threads, {label}, "
                           f"{seconds:.3f} s; fensum {fensum_cached:.3f} s is {fensum_cached / seconds:.2f} times that",
                           True))

    memory = {}
    for name, pattern in (("20,000 files", "SMALL20K/*"), ("1 GiB", "BIG.BIN")):
        memory[name] = {"fensum": peak_memory_kib([fensum, pattern], args.data),
                        "FENSUM_JOBS=1": peak_memory_kib(["env", "FENSUM_JOBS=1", fensum, pattern], args.data)}
        grown = memory[name]["fensum"] - memory[name]["FENSUM_JOBS=1"]
        checks.append((f"peak memory, {name}: {memory[name]['fensum']} KiB against {memory[name]['FENSUM_JOBS=1']} "
                       f"KiB one at a time, {grown:+d} KiB for {workers} workers (target at most +16384)",
                       grown <= 16384))

    out = [f"Medians of {args.runs} paired runs (s); in brackets fensum's time over the other's, the median of the"
           f" pairs. fensum reads ahead on {workers} workers ({processors} processors).", ""]
    for key, labels, row, ratios in lines:
        out.append(f"| {key} | " + " | ".join(labels) + " |")
        out.append("|---|" + "---:|" * len(labels))
        out.append("| median (s) [fensum / it] | " + " | ".join(
            f"{v} [{ratios[label]:.2f}]" for v, label in zip(row, labels)) + " |")
        out.append("")
    out += text_plot([(f"{key} (median s)", [(label, statistics.median(results[key][label])) for label in labels])
                      for key, labels, _, _ in lines]) + [""]
    write_results(args.out, "read_ahead", out, checks,
                  {"seconds": results, "peak_memory_kib": memory, "workers": workers})
    rows = []
    for key, labels, row, _ in lines:
        if key.endswith("all processors"):
            for label in labels:
                t = results[key][label]
                rows.append((f"{key.split(',')[0]}{', uncached' if 'uncached' in key else ''}: {label}",
                             statistics.mean(t), statistics.stdev(t) if len(t) > 1 else 0.0))
    png = write_plot(rows, args.runs, args.out, "read_ahead",
                     "Reading ahead: 20,000 files of 1 KiB cached and uncached, 1 GiB cached "
                     f"({processors} processors)")
    print(f"\nwritten: {png}", file=sys.stderr)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fensum", default=os.path.join(root, "build", "fensum"))
    parser.add_argument("--data", default="/tmp/fensum-bench")
    parser.add_argument("--out", default=os.path.join(root, "build", "bench-output"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--part", choices=("all", "tools", "read-ahead"), default="all",
                        help="the runs against the other tools, those of reading ahead, or both")
    parser.add_argument("--before", help="the program before, whose FENSUM_JOBS=1 run this one's is held to")
    parser.add_argument("--floor", default=os.path.join(root, "build-bench", "bench", "small_files_floor"),
                        help="small_files_floor (the bench preset builds it), for the limit on small files")
    args = parser.parse_args()

    fensum = os.path.abspath(args.fensum)
    args.data = os.path.abspath(args.data)
    args.out = os.path.abspath(args.out)
    if not os.access(fensum, os.X_OK):
        sys.exit(f"no program at {fensum}: build it first, or pass --fensum")
    for tool in ("hyperfine", "rhash", "7z", "cksum", "dd", "gnuplot", "/usr/bin/time", "taskset"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian: hyperfine rhash p7zip-full time coreutils util-linux gnuplot-nox)")
    if args.before:
        args.before = os.path.abspath(args.before)
    if not os.access(args.floor, os.X_OK):
        print(f"no {args.floor}: the limit on small files is left out", file=sys.stderr)
        args.floor = None
    os.makedirs(args.data, exist_ok=True)
    os.makedirs(args.out, exist_ok=True)

    print("generating data under", args.data, file=sys.stderr)
    ensure_file(os.path.join(args.data, "BIG.BIN"), BIG_SIZE)
    ensure_file(os.path.join(args.data, "MIB.BIN"), 1 << 20)
    ensure_file(os.path.join(args.data, "MIB64.BIN"), 64 << 20)
    ensure_small_files(os.path.join(args.data, "SMALL20K"), 20000)
    ensure_small_files(os.path.join(args.data, "SMALL40K"), 40000)

    if args.part in ("all", "read-ahead"):
        read_ahead_runs(args, fensum)
    if args.part == "read-ahead":
        return

    f = shlex.quote(fensum)
    zlib_loop = ("import zlib\nc = 0\nwith open('BIG.BIN', 'rb', buffering=0) as f:\n"
                 f"    while b := f.read({READ_CHUNK}):\n        c = zlib.crc32(b, c)\nprint(hex(c))")
    big = [
        ("fensum (CRC-16 + CRC-32)", f"{f} BIG.BIN"),
        ("dd bs=32767", f"dd if=BIG.BIN of=/dev/null bs={READ_CHUNK} status=none"),
        ("cksum", "cksum BIG.BIN"),
        ("7z h (CRC-32)", "7z h BIG.BIN"),
        ("python3 zlib.crc32", f"python3 -c {shlex.quote(zlib_loop)}"),
        ("rhash --crc32", "rhash --crc32 BIG.BIN"),
    ]
    small = [
        ("fensum, 20,000 files", f"{f} 'SMALL20K/*.BIN'"),
        ("cksum, 20,000 files", "cksum SMALL20K/*.BIN"),
        ("fensum, 40,000 files", f"{f} 'SMALL40K/*.BIN'"),
        ("cksum, 40,000 files", "cksum SMALL40K/*.BIN"),
    ]
    results = hyperfine(big, args.data, args.runs, os.path.join(args.out, "big.json"))
    results.update(hyperfine(small, args.data, args.runs, os.path.join(args.out, "small.json")))
    memory = {
        "1 MiB": peak_memory_kib([fensum, "MIB.BIN"], args.data),
        "64 MiB": peak_memory_kib([fensum, "MIB64.BIN"], args.data),
        "1 GiB": peak_memory_kib([fensum, "BIG.BIN"], args.data),
    }

    floor = results["dd bs=32767"]["mean"]
    lines = ["| run | mean time (s) | ± (s) | relative to dd bs=32767 |", "|---|---:|---:|---:|"]
    for label, _ in big + small:
        r = results[label]
        relative = f"{r['mean'] / floor:.2f}" if label in dict(big) else ""
        lines.append(f"| {label} | {r['mean']:.3f} | {r['stddev']:.3f} | {relative} |")
    lines.append("")
    lines.append(f"Peak resident memory of fensum: {memory['1 MiB']} KiB on a 1 MiB file, {memory['64 MiB']} KiB "
                 f"on a 64 MiB file (large: read in pieces by every worker), {memory['1 GiB']} KiB on a 1 GiB file.")

    t = {label: results[label]["mean"] for label in results}
    fensum_big = t["fensum (CRC-16 + CRC-32)"]
    others = [label for label, _ in big[2:]]
    checks = [
        (f"1 GiB: fensum / dd = {fensum_big / floor:.2f} (target at most 1.10)", fensum_big <= 1.10 * floor),
        ("1 GiB: fensum faster than " + ", ".join(others), all(fensum_big < t[o] for o in others)),
        (f"20,000 files: fensum {t['fensum, 20,000 files']:.3f} s, cksum {t['cksum, 20,000 files']:.3f} s",
         t["fensum, 20,000 files"] <= t["cksum, 20,000 files"]),
        (f"twice the files: {t['fensum, 40,000 files'] / t['fensum, 20,000 files']:.2f} times the time",
         t["fensum, 40,000 files"] <= 2.2 * t["fensum, 20,000 files"]),
        (f"peak memory, 1 GiB against 64 MiB: {memory['1 GiB'] - memory['64 MiB']:+d} KiB (target within 1024)",
         abs(memory["1 GiB"] - memory["64 MiB"]) <= 1024),
    ]
    lines.append("")
    write_results(args.out, "whole_program", lines, checks, {"results": results, "peak_memory_kib": memory})

    rows = [(label, results[label]["mean"], results[label]["stddev"]) for label, _ in big + small]
    png = write_plot(rows, args.runs, args.out)
    print(f"\nwritten: {png}", file=sys.stderr)


if __name__ == "__main__":
    main()
