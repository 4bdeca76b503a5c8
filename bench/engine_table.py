#!/usr/bin/env python3
"""Runs crc_bench with its runs interleaved at random (this machine's speed drifts, so every
kernel sees the same mix of quiet and busy moments) and prints the medians as a GB/s table.

Writes engine.json (Google Benchmark's output) and engine.md into --out (default build/bench-output).
"""
import argparse
import json
import os
import subprocess

SIZES = [16, 256, 4096, 32767, 1 << 20]
SIZE_NAMES = ["16 B", "256 B", "4 KiB", "32,767 B", "1 MiB"]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "crc_bench"))
    parser.add_argument("--out", default=os.path.join(root, "build", "bench-output"))
    parser.add_argument("--repetitions", type=int, default=10)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    json_path = os.path.join(os.path.abspath(args.out), "engine.json")
    subprocess.run([args.bench, "--benchmark_min_time=0.05", f"--benchmark_repetitions={args.repetitions}",
                    "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
                    f"--benchmark_out={json_path}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        report = json.load(f)

    medians = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        group, what, size = b["run_name"].split("/")
        medians.setdefault(f"{group}/{what}", {})[int(size)] = b["bytes_per_second"] / 1e9
    order = sorted(medians, key=lambda name: (not name.startswith("both"), -medians[name].get(32767, 0)))
    lines = ["| GB/s (median) | " + " | ".join(SIZE_NAMES) + " |", "|---|" + "---:|" * len(SIZES)]
    for name in order:
        lines.append(f"| {name} | " + " | ".join(f"{medians[name].get(s, 0):.2f}" for s in SIZES) + " |")
    lines.append("")
    lines.append(f"selected kernel: {report['context'].get('selected_kernel', '?')}")
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(args.out, "engine.md"), "w") as f:
        f.write(table + "\n")


if __name__ == "__main__":
    main()
