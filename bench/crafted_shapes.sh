#!/usr/bin/env bash
# Times the inputs made to slow fensum-compare and fensum-tree down beside the plain inputs of the
# same size: reports of BLOCKS blocks (default 1,000,000) whose paths go up a directory they named
# (q/../bN, and C:q\..\bN in drive syntax) against the same reports with plain paths (bN, C:bN),
# each compared with itself; and a chain of LEVELS directories (default 5,000), each with a
# sibling walked after the one below it, reported by fensum-tree and compared with itself by
# fensum-compare under 16 descriptors (ulimit -n 16) against the same without the limit; and a
# report of BLOCKS files in directories of 1,000, made on DOS, which shows every directory and file
# by its alias (a prefix that 1,000 names share, ~1 to ~1000), against the report of the long
# names, beside the long names' report against itself. Each
# round runs the plain and the crafted shape one after the other, so that both see the same load;
# prints a Markdown table of the median wall seconds of RUNS rounds and the crafted shape's median
# over the plain one's, with the load average before the first round.
#
#   bench/crafted_shapes.sh [--build build] [--blocks N] [--levels N] [--runs N]
#
# Needs GNU time, awk, python3 and coreutils.
set -euo pipefail

build=build
blocks=1000000
levels=5000
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --blocks) blocks=$2; shift 2 ;;
    --levels) levels=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--blocks N] [--levels N] [--runs N]" >&2; exit 2 ;;
  esac
done
build=$(realpath "$build")
work=$(mktemp -d "${TMPDIR:-/tmp}/fensum-crafted-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A report whose paths are PREFIX, the block number, with each separator as SEP.
make_report() {
  awk -v n="$blocks" -v prefix="$1" 'BEGIN {
    printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
    for (i = 0; i < n; i++)
      printf "%sb%d\n%d Bytes Processed\n%10d  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
             prefix, i, i % 1000 + 1, i % 1000 + 1, i % 65536, (i * 2654435761) % 4294967296
  }'
}
make_report "" > plain.txt
make_report "q/../" > up.txt
make_report "C:" > plain_drive.txt
make_report 'C:q\..\' > up_drive.txt

# The long names, and the same files as DOS shows them by their aliases.
awk -v n="$blocks" 'BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
  for (i = 0; i < n; i++)
    printf "/t/%04ddir long/file name %07d.dat\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           int(i / 1000), i % 1000, i % 65536, (i * 2654435761) % 4294967296
}' > long.txt
awk -v n="$blocks" 'BEGIN {
  printf "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\nCommand line entered:\n*.*  \n\n"
  for (i = 0; i < n; i++) {
    tail = "~" (i % 1000 + 1)
    printf "C:\\T\\%04dDI~1\\%s%s.DAT\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           int(i / 1000), substr("FILENAME", 1, 8 - length(tail)), tail, i % 65536, (i * 2654435761) % 4294967296
  }
}' > aliases.txt

# The chain: each directory n holds n (the next level) and z, a sibling with one file.
python3 - "$levels" <<'PY'
import os, sys
fd = os.open(".", os.O_RDONLY)
os.mkdir("chain")
fd = os.open("chain", os.O_RDONLY, dir_fd=fd)
for _ in range(int(sys.argv[1])):
    os.mkdir("n", dir_fd=fd)
    os.mkdir("z", dir_fd=fd)
    with open(os.open("z/f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "w") as f:
        f.write("z")
    below = os.open("n", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = below
PY

# wall seconds of one run of a shell command
seconds() {
  /usr/bin/time -f %e -o time.txt bash -c "$1" >/dev/null 2>&1 || true
  cat time.txt
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

compare="$build/fensum-compare"
tree="$build/fensum-tree"
shapes=(
  "report paths with ..|$compare plain.txt plain.txt|$compare up.txt up.txt"
  "drive paths with ..|$compare plain_drive.txt plain_drive.txt|$compare up_drive.txt up_drive.txt"
  "a DOS report's aliases|$compare long.txt long.txt|$compare long.txt aliases.txt"
  "fensum-tree, ulimit -n 16|$tree chain|ulimit -n 16; $tree chain"
  "fensum-compare of two trees, ulimit -n 16|$compare chain chain|ulimit -n 16; $compare chain chain"
)
echo "Load average before the first round: $(cut -d ' ' -f 1-3 /proc/loadavg); $runs paired rounds," \
  "$blocks blocks, $levels levels"
echo
echo "| shape | plain (s) | crafted (s) | crafted / plain |"
echo "|---|---:|---:|---:|"
for shape in "${shapes[@]}"; do
  IFS='|' read -r name plain crafted <<<"$shape"
  : >plain.s
  : >crafted.s
  for _ in $(seq "$runs"); do
    seconds "$plain" >>plain.s
    seconds "$crafted" >>crafted.s
  done
  p=$(median <plain.s)
  c=$(median <crafted.s)
  echo "| $name | $p | $c | $(awk -v p="$p" -v c="$c" 'BEGIN { printf "%.2f", (p > 0 ? c / p : 0) }') |"
done
