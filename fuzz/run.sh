#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for the given seconds each (default 30)
# on a scratch copy of its seed corpus, so that nothing new is written into fuzz/corpus/. Fails
# when any target finds a crash, a sanitizer report or a failed check; the input that did it is
# left in the scratch folder, whose path is printed.
#
#   fuzz/run.sh [seconds] [target...]
#   targets: qualify_directory wildcard short_names report_block crc_kernels compare_reader compare_bounded
#            sfv_reader zip_reader exclude
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(qualify_directory wildcard short_names report_block crc_kernels compare_reader compare_bounded sfv_reader zip_reader exclude)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

scratch="$(mktemp -d "${TMPDIR:-/tmp}/fensum-fuzz.XXXXXX")"
status=0
for target in "${targets[@]}"; do
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  max_len=4096
  [ "$target" = crc_kernels ] && max_len=16384
  echo "== $target: ${seconds} s"
  if ./build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
       >"$work/log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/log" || true
  else
    status=1
    echo "$target FAILED; log and input in $work" >&2
    tail -n 40 "$work/log" >&2
  fi
done

if [ "$status" = 0 ]; then rm -rf "$scratch"; else echo "kept $scratch" >&2; fi
exit "$status"
