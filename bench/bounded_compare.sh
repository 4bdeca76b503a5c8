#!/usr/bin/env bash
# fensum-compare on reports of any size, generated into pipes so that no disk holds them: time and
# peak resident memory for N blocks a side (default 10,000,000), in the programs' name order and
# shuffled, against a build of another commit where given, and against sort -S with join under the
# same bound. Side B has one file in 1,000 changed, one in 10,000 renamed and 1,000 added.
#
#   bench/bounded_compare.sh [--compare PATH] [--stream PATH] [--blocks N] [--memory SIZE]
#                            [--old PATH] [--order sorted|shuffled|tree|flat|both] [--join] [--files DIR]
#
# --order tree writes fensum-tree's reports, in its walk's order; flat, a checker's answer over one
# directory. --files DIR writes both reports
# into files in DIR first (once; they are kept) and compares the files, which can be read again:
# each row then says the MiB written to temporary files as well.
#
# --stream is bench/report_stream from the bench preset; --old a fensum-compare of another commit
# (timed on the same inputs first); --join adds awk | sort -S SIZE | join on the same pipes.
# Temporary files go to TMPDIR. Needs GNU time, awk, coreutils.
set -euo pipefail

compare=build/fensum-compare
stream=build-bench/bench/report_stream
blocks=10000000
memory=
old=
order=sorted
join=false
files=
while [ $# -gt 0 ]; do
  case "$1" in
    --compare) compare=$2; shift 2 ;;
    --stream) stream=$2; shift 2 ;;
    --blocks) blocks=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    --order) order=$2; shift 2 ;;
    --join) join=true; shift ;;
    --files) files=$2; shift 2 ;;
    *) echo "usage: $0 [--compare PATH] [--stream PATH] [--blocks N] [--memory SIZE] [--old PATH] [--order sorted|shuffled|both] [--join]" >&2; exit 2 ;;
  esac
done
compare=$(realpath "$compare")
stream=$(realpath "$stream")
tmp=${TMPDIR:-/tmp}

# seconds, peak MiB and the summary line of one command
measure() {
  local out
  out=$(mktemp "$tmp/bounded-bench.XXXXXX")
  /usr/bin/time -f "%e %M" -o "$out.time" bash -c "$1" > "$out" 2> "$out.err" || true
  printf '%s | %.0f | %s' "$(tail -n 1 "$out.time" | cut -d' ' -f1)" \
    "$(echo "$(tail -n 1 "$out.time" | cut -d' ' -f2) / 1024" | bc -l)" "$(tail -n 1 "$out")"
  rm -f "$out" "$out.time" "$out.err"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) processors; TMPDIR $tmp"
echo
if [ -n "$files" ]; then
  echo "| blocks a side | order | program | time (s) | peak (MiB) | temporary files (MiB) | answer |"
  echo "|---:|---|---|---:|---:|---:|---|"
else
  echo "| blocks a side | order | program | time (s) | peak (MiB) | answer |"
  echo "|---:|---|---|---:|---:|---|"
fi
orders=$order
[ "$order" = both ] && orders="sorted shuffled"
for o in $orders; do
  a="<('$stream' a /data/tree $blocks $o)"
  b="<('$stream' b /mnt/copy/tree $blocks $o)"
  flag=${memory:+--memory=$memory}
  if [ -n "$files" ]; then
    mkdir -p "$files"
    for side in a b; do
      root=/data/tree
      [ $side = b ] && root=/mnt/copy/tree
      [ -s "$files/$side-$blocks-$o.txt" ] || "$stream" $side $root "$blocks" "$o" > "$files/$side-$blocks-$o.txt"
    done
    here=$(dirname "$(realpath "$0")")
    for program in $old $compare; do
      echo "| $blocks | $o, files | $program $flag | $(python3 "$here/run_measured.py" "$tmp/bounded-bench.out" "$program" $flag "$files/a-$blocks-$o.txt" "$files/b-$blocks-$o.txt") |"
    done
    rm -f "$tmp/bounded-bench.out"
    continue
  fi
  if [ -n "$old" ]; then
    echo "| $blocks | $o | $(basename "$old") | $(measure "'$old' $a $b") |"
  fi
  echo "| $blocks | $o | fensum-compare $flag | $(measure "'$compare' $flag $a $b") |"
  if $join; then
    # One line per file (path below the root, tab, the count and stamp line), sorted and joined.
    flatten='{ sub(/\r$/, "") } path == "" && /^\// { path = substr($0, length(root) + 1); next }
      path != "" && / Bytes Processed$/ { count = $1; next }
      path != "" && /CRC =/ { print path "\t" count " " $0; path = "" }'
    size=${memory:-1G}
    half=$(numfmt --from=iec --to=iec "$(( $(numfmt --from=iec "$size") / 2 ))")
    cat > "$tmp/bounded-join.sh" <<JOIN
export LC_ALL=C
tab=\$(printf '\t')
join -t "\$tab" -a 1 -a 2 -e - -o 0,1.2,2.2 \\
  <(awk -v root=/data/tree/ '$flatten' <('$stream' a /data/tree $blocks $o) |
    /usr/bin/time -f %M -o '$tmp/bounded-join.a' sort -S $half -T '$tmp' -t "\$tab" -k 1,1) \\
  <(awk -v root=/mnt/copy/tree/ '$flatten' <('$stream' b /mnt/copy/tree $blocks $o) |
    /usr/bin/time -f %M -o '$tmp/bounded-join.b' sort -S $half -T '$tmp' -t "\$tab" -k 1,1) |
  awk -F '\t' '\$2 != \$3' | wc -l
JOIN
    row=$(measure "bash '$tmp/bounded-join.sh'")
    # The two sorts run at once: their peaks added.
    sorts=$(( ($(tail -n 1 "$tmp/bounded-join.a") + $(tail -n 1 "$tmp/bounded-join.b")) / 1024 ))
    echo "| $blocks | $o | awk, sort -S $half a side, join (peak: both sorts) | $(echo "$row" | cut -d'|' -f1) | $sorts | $(echo "$row" | cut -d'|' -f3) lines differ |"
    rm -f "$tmp/bounded-join.sh" "$tmp/bounded-join.a" "$tmp/bounded-join.b"
  fi
done
