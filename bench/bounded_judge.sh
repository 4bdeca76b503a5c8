#!/usr/bin/env bash
# fensum-compare's peak resident memory and time under a bound where what the bound must hold is
# not the tree but what pairs hardest, generated into pipes so that no disk holds the reports:
#   one key with N files: N spellings of one name in a case-sensitive report (one run), against a
#     case-blind report (drive paths) with the name once;
#   one path N times: one run that names one file N times, against a report with it once;
#   aliases: a report made on DOS that shows N files (1,000 a directory) by their aliases, against
#     the report of their long names.
# Each against a build of another commit where given.
#
#   bench/bounded_judge.sh [--compare PATH] [--old PATH] [--files N] [--memory SIZE] [--shape NAME]
#
# Temporary files go to TMPDIR. Needs GNU time and awk.
set -euo pipefail

compare=build/fensum-compare
old=
files=1000000
memory=64M
shapes="key path aliases"
while [ $# -gt 0 ]; do
  case "$1" in
    --compare) compare=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --shape) shapes=$2; shift 2 ;;
    *) echo "usage: $0 [--compare PATH] [--old PATH] [--files N] [--memory SIZE] [--shape key|path|aliases]" >&2; exit 2 ;;
  esac
done
compare=$(realpath "$compare")
[ -n "$old" ] && old=$(realpath "$old")
tmp=${TMPDIR:-/tmp}
here=$(mktemp -d "$tmp/bounded-judge.XXXXXX")
trap 'rm -rf "$here"' EXIT

# The generators, each an awk program writing one report to standard output.
cat > "$here/key_a.awk" <<'AWK'
BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
  name = "abcdefghijklmnopqrstu"
  for (i = 0; i < n; i++) {
    spelt = ""
    for (c = 1; c <= length(name); c++) {
      letter = substr(name, c, 1)
      spelt = spelt (int(i / 2 ^ (c - 1)) % 2 ? toupper(letter) : letter)
    }
    printf "/r/%s\n%d Bytes Processed\n%10d  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           spelt, i % 1000 + 1, i % 1000 + 1, i % 65536, (i * 2654435761) % 4294967296
  }
}
AWK
cat > "$here/key_b.awk" <<'AWK'
BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\nC:\\R\\*  \n\n"
  printf "C:\\R\\ABCDEFGHIJKLMNOPQRSTU\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = 0000   32-bit CRC = 00000000\n\n"
}
AWK
cat > "$here/path_a.awk" <<'AWK'
BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
  for (i = 0; i < n; i++)
    printf "/r/one file\n%d Bytes Processed\n%10d  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           i % 1000 + 1, i % 1000 + 1, i % 65536, (i * 2654435761) % 4294967296
}
AWK
cat > "$here/path_b.awk" <<'AWK'
BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
  printf "/r/one file\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = 0000   32-bit CRC = 00000000\n\n"
}
AWK
cat > "$here/aliases_a.awk" <<'AWK'
BEGIN {
  printf "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\nCommand line entered:\n*.*  \n\n"
  for (i = 0; i < n; i++) {
    tail = "~" (i % 1000 + 1)
    printf "C:\\T\\%04dDI~1\\%s%s.DAT\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           int(i / 1000), substr("FILENAME", 1, 8 - length(tail)), tail, i % 65536, (i * 2654435761) % 4294967296
  }
}
AWK
cat > "$here/aliases_b.awk" <<'AWK'
BEGIN {
  printf "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n"
  for (i = 0; i < n; i++)
    printf "/t/%04ddir long/file name %07d.dat\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = %08X\n\n",
           int(i / 1000), i % 1000, i % 65536, (i * 2654435761) % 4294967296
}
AWK

# seconds, peak MiB and the summary line of one command
measure() {
  /usr/bin/time -f "%e %M" -o "$here/time" bash -c "$1" > "$here/out" 2> "$here/err" || true
  printf '%s | %.0f | %s' "$(tail -n 1 "$here/time" | cut -d' ' -f1)" \
    "$(echo "$(tail -n 1 "$here/time" | cut -d' ' -f2) / 1024" | bc -l)" "$(tail -n 1 "$here/out")"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) processors; TMPDIR $tmp; --memory=$memory"
echo
echo "| shape | files | program | time (s) | peak (MiB) | summary |"
echo "|---|---:|---|---:|---:|---|"
for shape in $shapes; do
  a="<(awk -v n=$files -f '$here/${shape}_a.awk')"
  b="<(awk -v n=$files -f '$here/${shape}_b.awk')"
  for program in $old $compare; do
    echo "| $shape | $files | $program | $(measure "'$program' --memory=$memory $a $b") |"
  done
done
