#!/usr/bin/env bash
# Times fensum and fensumd over a directory that changes while they run: N files (default 20,000),
# and beside them one file made and removed every 10 ms. Prints each program's time and how many
# blocks it printed; every listed file must have one.
#   bench/changing_directory.sh [--fensum PATH] [--fensumd PATH] [--files N] [--data DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fensum="$root/build/fensum" fensumd="$root/build/fensumd" files=20000 data=/tmp/fensum-bench/CHANGING
while [ $# -gt 0 ]; do
  case "$1" in
    --fensum) fensum="$2"; shift 2 ;;
    --fensumd) fensumd="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    *) echo "usage: $0 [--fensum PATH] [--fensumd PATH] [--files N] [--data DIR]" >&2; exit 2 ;;
  esac
done
for program in "$fensum" "$fensumd"; do [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }; done
fensum="$(cd "$(dirname "$fensum")" && pwd)/$(basename "$fensum")"
fensumd="$(cd "$(dirname "$fensumd")" && pwd)/$(basename "$fensumd")"
mkdir -p "$data"
if [ "$(find "$data" -maxdepth 1 -name 'F*.DAT' | wc -l)" -ne "$files" ]; then
  find "$data" -maxdepth 1 -type f -delete
  (cd "$data" && seq -f 'F%06g.DAT' 0 $((files - 1)) | xargs touch)
fi
# The change beside the run: a file that comes and goes every 10 ms.
( while :; do : > "$data/CHURN.TMP"; sleep 0.005; rm -f "$data/CHURN.TMP"; sleep 0.005; done ) &
churn=$!
trap 'kill $churn 2>/dev/null' EXIT
# fensumd's '*' is DOS's: names without an extension.
for run in "$fensum *" "$fensumd *.*"; do
  program="${run% *}" pattern="${run##* }"
  start=$(date +%s.%N)
  blocks=$(cd "$data" && "$program" "$pattern" | grep -c ' Bytes Processed' || true)
  end=$(date +%s.%N)
  awk -v p="$(basename "$program")" -v s="$start" -v e="$end" -v b="$blocks" -v f="$files" \
    'BEGIN { printf "%s: %.2f s, %d blocks for %d files (one more where the changing file was listed)\n", p, e - s, b, f }'
done
