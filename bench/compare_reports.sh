#!/usr/bin/env bash
# Times fensum-compare against diff and against sort | join on two reports of BLOCKS report blocks
# each (default 1,000,000), made here in a scratch directory: report A of a tree under /data/tree,
# report B of its copy under /mnt/copy/tree in CR LF, in which one file in 1,000 has other
# contents, one in 1,000 another stamp, one in 10,000 is gone, one in 10,000 renamed, and 100 are
# new. Prints a Markdown table of the median wall time and the peak resident memory of RUNS runs.
#
#   bench/compare_reports.sh [--compare build/fensum-compare] [--blocks N] [--runs N]
#
# diff is given both reports with their roots already made alike and their line ends alike, which
# is the most it can be helped (it is not timed doing so); sort | join is timed from the reports:
# awk makes one line per file, sort orders them, join pairs them and awk keeps those that differ.
# Needs GNU time, awk, diff and coreutils.
set -euo pipefail

compare=build/fensum-compare
blocks=1000000
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --compare) compare=$2; shift 2 ;;
    --blocks) blocks=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--compare PATH] [--blocks N] [--runs N]" >&2; exit 2 ;;
  esac
done
compare=$(realpath "$compare")
work=$(mktemp -d "${TMPDIR:-/tmp}/fensum-compare-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# One report: side a is the tree, side b its copy with the changes above.
make_report() {
  awk -v n="$blocks" -v side="$1" -v root="$2" 'BEGIN {
    printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
    for (i = 0; i < n; i++) {
      name = sprintf("d%03d/file-%07d.dat", i % 1000, i)
      size = (i * 7919) % 1000003
      crc16 = (i * 40503) % 65536
      crc32 = (i * 2654435761) % 4294967296
      stamp = " 7-25-126  2:05:36p"
      if (side == "b") {
        if (i % 10000 == 3) continue
        if (i % 1000 == 1) crc32 = (crc32 + 1) % 4294967296
        if (i % 1000 == 2) stamp = " 7-25-126  3:05:36p"
        if (i % 10000 == 5) name = sprintf("d%03d/renamed-%07d.dat", i % 1000, i)
      }
      printf "%s/%s\n%d Bytes Processed\n%10d %s     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
             root, name, size, size, stamp, crc16, crc32
    }
    if (side == "b")
      for (i = 0; i < 100; i++)
        printf "%s/new/added-%03d.dat\n1 Bytes Processed\n         1  7-25-126  2:05:36p     16-bit CRC = 0001   32-bit CRC = 00000001\n\n", root, i
  }'
}
make_report a /data/tree > a.txt
make_report b /mnt/copy/tree | sed 's/$/\r/' > b.txt
sed 's|^/mnt/copy/tree/|/data/tree/|; s/\r$//' b.txt > b_for_diff.txt

cat > flatten.awk <<'EOF'
# One line per block: the path below root, a tab, the count and the stamp line.
{ sub(/\r$/, "") }
path == "" && /^\// { path = substr($0, length(root) + 1); next }
path != "" && / Bytes Processed$/ { count = $1; next }
path != "" && /CRC =/ { print path "\t" count " " $0; path = "" }
EOF
cat > sort_join.sh <<'EOF'
# Both sides flattened and sorted at once, as background jobs that the shell waits for (so that
# their memory counts), then joined.
export LC_ALL=C
tab=$(printf '\t')
awk -v root=/data/tree/ -f flatten.awk a.txt | sort -t "$tab" -k 1,1 > a.sorted &
awk -v root=/mnt/copy/tree/ -f flatten.awk b.txt | sort -t "$tab" -k 1,1 > b.sorted &
wait
join -t "$tab" -a 1 -a 2 -e - -o 0,1.2,2.2 a.sorted b.sorted | awk -F '\t' '$2 != $3' | wc -l
EOF

# median wall seconds and peak resident KiB of runs runs of a command
measure() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o t.txt bash -c "$1" > /dev/null || true
    tail -n 1 t.txt  # GNU time puts a line of the exit status first when it is not 0
  done | sort -n | awk '{ s[NR] = $1; if ($2 > m) m = $2 } END { printf "%.2f | %.0f", s[int((NR + 1) / 2)], m / 1024 }'
}

echo "Reports of $blocks blocks: A $(du -m a.txt | cut -f1) MB, B $(du -m b.txt | cut -f1) MB; $runs runs each"
echo "fensum-compare: $("$compare" a.txt b.txt | head -n 1)"
echo
echo "| run | median time (s) | peak memory (MiB) |"
echo "|---|---:|---:|"
echo "| fensum-compare a.txt b.txt | $(measure "'$compare' a.txt b.txt") |"
echo "| diff (roots and line ends made alike beforehand) | $(measure "diff a.txt b_for_diff.txt") |"
echo "| awk, sort and join | $(measure "bash sort_join.sh") |"
