#!/usr/bin/env bash
# Times three checks of a zip archive of FILES files (default 10,000; sizes 1 B to 64 KiB, a third
# of them random bytes and the rest text, 100 directories), made here in a scratch directory with
# zip -r and extracted with unzip, its pages cached:
#   fensum-compare release.zip extracted/   reads the central directory and every extracted file,
#                                           and compares each file's size, CRC-32 and stamp with
#                                           its member's: the extraction is checked, nothing is
#                                           decompressed
#   unzip -t release.zip                    decompresses every member and checks its CRC-32: the
#                                           archive is checked, the extraction is not looked at
#   7z t release.zip                        the same as unzip -t, with 7-Zip's reader
# Each round runs the three in turn (paired rounds), RUNS rounds (default 5); prints a Markdown
# table of the median wall and CPU times and the load average before the first round. Needs zip,
# unzip, 7z (p7zip-full), GNU time and python3.
#
#   bench/zip_check.sh [--compare build/fensum-compare] [--files N] [--runs N]
set -euo pipefail

compare=build/fensum-compare
files=10000
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --compare) compare=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--compare PATH] [--files N] [--runs N]" >&2; exit 2 ;;
  esac
done
compare=$(realpath "$compare")
work=$(mktemp -d "${TMPDIR:-/tmp}/fensum-zip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$files" <<'PY'
import os, random, sys
n = int(sys.argv[1])
rng = random.Random(34)
words = b"the quick brown fox jumps over a lazy dog and checks every file it copied ".split()
for i in range(n):
    directory = os.path.join("release", "d%02d" % (i % 100))
    os.makedirs(directory, exist_ok=True)
    size = rng.randint(1, 65536)
    if i % 3 == 0:
        data = rng.randbytes(size)
    else:
        data = b" ".join(rng.choice(words) for _ in range(size // 5 + 1))[:size]
    with open(os.path.join(directory, "f%05d.dat" % i), "wb") as f:
        f.write(data)
PY
zip -qr release.zip release
mkdir extracted
unzip -q release.zip -d extracted
bytes=$(du -sb release | cut -f1)
archive=$(stat -c %s release.zip)

# Warm the cache, and check that each check passes.
"$compare" -s release.zip extracted/ && unzip -tq release.zip >/dev/null && 7z t release.zip >/dev/null

load=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A times cpu
names=("fensum-compare release.zip extracted/" "unzip -t release.zip" "7z t release.zip")
for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    case "$name" in
      fensum*) cmd=("$compare" -s release.zip extracted/) ;;
      unzip*) cmd=(unzip -tq release.zip) ;;
      7z*) cmd=(7z t release.zip) ;;
    esac
    /usr/bin/time -f "%e %U %S" -o time.txt "${cmd[@]}" >/dev/null 2>&1
    read -r wall user system < <(tail -n1 time.txt)
    times[$name]+="$wall "
    cpu[$name]+="$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }') "
  done
done

echo "$files files, $bytes bytes ($archive bytes zipped), $runs paired rounds, load before: $load, $(nproc) processors"
echo
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "| check | median wall time (s) | median CPU time (s) |"
echo "|---|---:|---:|"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  echo "| \`$name\` | $(median ${times[$name]}) | $(median ${cpu[$name]}) |"
done
