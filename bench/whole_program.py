#!/usr/bin/env python3
"""Times fensum as a whole against the tools a user might pick instead.

A 1 GiB file in the page cache: fensum against `dd bs=32767` (the floor for fensum's read pattern),
rhash --crc32, 7z h, python's zlib.crc32 in 32,767-byte reads and cksum. Then 20,000 and 40,000
files of 1 KiB: fensum against cksum over the same files. Also the peak memory of fensum on a 1 MiB
and on the 1 GiB file.

Needs hyperfine, rhash, 7z (p7zip-full), GNU time, coreutils and gnuplot; only the Python standard
library.
Data goes under --data (default /tmp/fensum-bench), results into --out (default build/bench-output):
whole_program.md (the table), whole_program.json (hyperfine's figures) and whole_program.png.
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys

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


def write_plot(rows, runs, out_dir):
    """Bar chart of (label, mean, stddev) rows; fensum's bars in blue."""
    data_path = os.path.join(out_dir, "whole_program.dat")
    with open(data_path, "w") as out:
        for label, mean, stddev in rows:
            colour = 0x3060C0 if label.startswith("fensum") else 0xA0A0A0
            out.write(f"\"{label}\" {mean:.4f} {stddev:.4f} {colour}\n")
    png = os.path.join(out_dir, "whole_program.png")
    script = f"""
set terminal pngcairo size 1000,520 font ",10"
set output '{png}'
set title 'fensum and other tools: 1 GiB file in the page cache, and 1 KiB files'
set ylabel 'seconds (mean of {runs} runs)'
set style fill solid 0.8
set boxwidth 0.6
set grid ytics
set yrange [0:*]
set xtics rotate by -30 left
plot '{data_path}' using 0:2:4:xtic(1) with boxes lc rgb variable notitle, \\
     '' using 0:2:3 with yerrorbars lc rgb 'black' pt 0 notitle
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return png


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fensum", default=os.path.join(root, "build", "fensum"))
    parser.add_argument("--data", default="/tmp/fensum-bench")
    parser.add_argument("--out", default=os.path.join(root, "build", "bench-output"))
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    fensum = os.path.abspath(args.fensum)
    args.data = os.path.abspath(args.data)
    args.out = os.path.abspath(args.out)
    if not os.access(fensum, os.X_OK):
        sys.exit(f"no program at {fensum}: build it first, or pass --fensum")
    for tool in ("hyperfine", "rhash", "7z", "cksum", "dd", "gnuplot", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian: hyperfine rhash p7zip-full time coreutils gnuplot-nox)")
    os.makedirs(args.data, exist_ok=True)
    os.makedirs(args.out, exist_ok=True)

    print("generating data under", args.data, file=sys.stderr)
    ensure_file(os.path.join(args.data, "BIG.BIN"), BIG_SIZE)
    ensure_file(os.path.join(args.data, "MIB.BIN"), 1 << 20)
    ensure_small_files(os.path.join(args.data, "SMALL20K"), 20000)
    ensure_small_files(os.path.join(args.data, "SMALL40K"), 40000)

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
        "1 GiB": peak_memory_kib([fensum, "BIG.BIN"], args.data),
    }

    floor = results["dd bs=32767"]["mean"]
    lines = ["| run | mean time (s) | ± (s) | relative to dd bs=32767 |", "|---|---:|---:|---:|"]
    for label, _ in big + small:
        r = results[label]
        relative = f"{r['mean'] / floor:.2f}" if label in dict(big) else ""
        lines.append(f"| {label} | {r['mean']:.3f} | {r['stddev']:.3f} | {relative} |")
    lines.append("")
    lines.append(f"Peak resident memory of fensum: {memory['1 MiB']} KiB on a 1 MiB file, "
                 f"{memory['1 GiB']} KiB on a 1 GiB file.")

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
        (f"peak memory, 1 GiB against 1 MiB: {memory['1 GiB'] - memory['1 MiB']:+d} KiB (target within 1024)",
         abs(memory["1 GiB"] - memory["1 MiB"]) <= 1024),
    ]
    lines.append("")
    lines += [f"- {'met' if ok else 'MISSED'}: {text}" for text, ok in checks]
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(args.out, "whole_program.md"), "w") as out:
        out.write(table + "\n")
    with open(os.path.join(args.out, "whole_program.json"), "w") as out:
        json.dump({"results": results, "peak_memory_kib": memory}, out, indent=1)

    rows = [(label, results[label]["mean"], results[label]["stddev"]) for label, _ in big + small]
    png = write_plot(rows, args.runs, args.out)
    print(f"\nwritten: {png}", file=sys.stderr)


if __name__ == "__main__":
    main()
