#!/usr/bin/env bash
# Reports of one tree from every program on every system built here agree: each pair of them, and
# each against the tree, compares as the same (status 0); each report of a copy with one byte
# changed three levels down, inside long-named directories, compares with each report of the tree
# (and with the tree) as one file whose contents differ (status 1, that one line). Case twins of a
# case-sensitive tree pair by spelling in the reports of the host's and the Windows programs.
#
#   cross_system.sh --host DIR [--windows DIR] [--dos FENSUMD.COM] [--os2 FENSUM.EXE --loader LX_LOADER]
#
# DIR is a build tree: the host's holds fensum, fensumd, fensum-tree and fensum-compare; the Windows
# one fensum.exe and fensum-tree.exe, run under Wine by cmake/wine-run.sh in that tree's prefix.
# FENSUMD.COM runs under DOSBox on a FAT floppy image that mtools wrote with the long names, so that
# DOS sees 8.3 aliases; its patterns name the directories by those aliases. FENSUM.EXE runs
# under 2ine's loader, the tree mapped to drive E:. A system not given is left out, and said so.
# The tree: long file and directory names, blanks, mixed case, four levels, an empty file and one of
# 40,000 bytes (more than one read of 32,767), a dot-file and a name with characters that an alias
# cannot hold (fensumd leaves them out, mtools writes '_'), every stamp 1992-07-25 14:05:36 in UTC.
set -euo pipefail
export TZ=UTC LC_ALL=C.UTF-8

here=$(cd "$(dirname "$0")/../.." && pwd)
host="" windows="" dos="" os2="" loader=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host=$(cd "$2" && pwd); shift 2 ;;
    --windows) windows=$(cd "$2" && pwd); shift 2 ;;
    --dos) dos=$(realpath "$2"); shift 2 ;;
    --os2) os2=$(realpath "$2"); shift 2 ;;
    --loader) loader=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 --host DIR [--windows DIR] [--dos FENSUMD.COM] [--os2 FENSUM.EXE --loader LX_LOADER]" >&2
       exit 2 ;;
  esac
done
[ -n "$host" ] || { echo "$0: --host is needed" >&2; exit 2; }
[ -z "$os2" ] || [ -n "$loader" ] || { echo "$0: --os2 needs --loader" >&2; exit 2; }
compare="$host/fensum-compare"
work=$(mktemp -d "${TMPDIR:-/tmp}/fensum-cross.XXXXXX")
[ -n "${FENSUM_CROSS_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The directories of the tree that hold files, the tree's own first, as relative paths.
directories=("" "Long Directory Name" "Long Directory Name/Second Level Dir"
  "Long Directory Name/Second Level Dir/Third Level Dir" "sub")
changed="Long Directory Name/Second Level Dir/Third Level Dir/Changed File.txt"
make_tree() {
  local t=$1
  for d in "${directories[@]}"; do mkdir -p "$t/$d"; done
  printf 'the top\n' >"$t/Top File.txt"
  : >"$t/empty.dat"
  awk 'BEGIN { for (i = 0; i < 40000; i++) printf "%c", 32 + (i * 131) % 95 }' >"$t/big file.bin"
  printf 'Mixed' >"$t/MixedCase.Txt"
  printf 'notes on it\n' >"$t/Long Directory Name/Notes About It.txt"
  printf 'level two\n' >"$t/Long Directory Name/Second Level Dir/level two.txt"
  printf 'deep contents\n' >"$t/$changed"
  printf 'int main() { return 0; }\n' >"$t/sub/a.c"
  printf 'set -o vi\n' >"$t/sub/.profile"
  printf 'class A;\n' >"$t/sub/notes.c++"
  find "$t" -exec touch -d '1992-07-25 14:05:36 UTC' {} +
}
make_tree "$work/tree"
cp -a "$work/tree" "$work/copy"
# One byte changed, the stamp kept.
printf 'deep Contents\n' >"$work/copy/$changed"
touch -d '1992-07-25 14:05:36 UTC' "$work/copy/$changed"

reports=()  # the names of the reports made, each of the tree and of the copy
# Runs a program in directory $2 with its output in report $1 of side $3 (tree or copy); it must
# end with status 0.
report() {
  local name=$1 directory=$2 side=$3
  shift 3
  mkdir -p "$work/reports/$side"
  local status=0
  (cd "$directory" && "$@") >"$work/reports/$side/$name.txt" 2>"$work/reports/$side/$name.err" || status=$?
  [ "$status" = 0 ] || fail "$name of the $side ended with status $status: $(head -c 400 "$work/reports/$side/$name.err")"
}
# The patterns of a checker: every directory's files, its separator and pattern as given.
patterns() {
  local separator=$1 pattern=$2
  for d in "${directories[@]}"; do
    if [ -z "$d" ]; then printf '%s\n' "$pattern"; else printf '%s\n' "${d//\//$separator}$separator$pattern"; fi
  done
}

for side in tree copy; do
  mapfile -t posix_specs < <(patterns / '*')
  mapfile -t dosish_specs < <(patterns / '*.*')
  report fensum "$work/$side" $side "$host/fensum" "${posix_specs[@]}"
  report fensumd "$work/$side" $side "$host/fensumd" "${dosish_specs[@]}"
  report fensum-tree "$work" $side "$host/fensum-tree" "$side"

  if [ -n "$windows" ]; then
    mapfile -t windows_specs < <(patterns '\' '*')
    report fensum.exe "$work/$side" $side "$here/cmake/wine-run.sh" "$windows/fensum.exe" "${windows_specs[@]}"
    report fensum-tree.exe "$work" $side "$here/cmake/wine-run.sh" "$windows/fensum-tree.exe" "$side"
  fi

  if [ -n "$dos" ]; then
    # The FAT image, its long names written by mtools; DOS names each directory by its alias.
    image="$work/$side.img"
    export MTOOLS_SKIP_CHECK=1
    mformat -C -f 1440 -v FENSUM -i "$image" ::
    (cd "$work/$side" && mcopy -s -m -i "$image" ./* ::)
    dos_specs=()
    for d in "${directories[@]}"; do
      if [ -z "$d" ]; then
        dos_specs+=('*.*')
      else
        short=$(mshortname -i "$image" "::/$d")
        short=${short#::/}
        dos_specs+=("${short//\//\\}\\*.*")
      fi
    done
    mkdir -p "$work/dos/$side/o" "$work/dos/$side/home"
    cp "$dos" "$work/dos/$side/o/FENSUMD.COM"
    printf '@echo off\r\na:\r\ncd \\\r\nO:\\FENSUMD.COM %s > O:\\R.TXT\r\nif errorlevel 1 echo x>> O:\\STATUS.TXT\r\nexit\r\n' \
      "${dos_specs[*]}" >"$work/dos/$side/o/RUN.BAT"
    printf '[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[dos]\nems=false\numb=false\n' \
      >"$work/dos/$side/home/dosbox.conf"
    (cd "$work/dos/$side" && HOME="$PWD/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 240 dosbox \
      -conf home/dosbox.conf -c "mount o $PWD/o" -c "imgmount a $image -t floppy" -c 'o:\run.bat' >/dev/null 2>&1) ||
      fail "DOSBox of the $side"
    # (DOSBox makes the file of a redirection whether its command runs or not.)
    ! grep -q x "$work/dos/$side/o/STATUS.TXT" 2>/dev/null || fail "FENSUMD.COM of the $side ended with a status other than 0"
    mkdir -p "$work/reports/$side"
    cp "$work/dos/$side/o/R.TXT" "$work/reports/$side/FENSUMD.COM.txt" || fail "FENSUMD.COM of the $side: no report"
  fi

  if [ -n "$os2" ]; then
    # Drive E: is the tree, and current: 2ine takes the current directory from the host's.
    mkdir -p "$work/os2/$side/2ine"
    printf 'mountpoint.E = %s\n' "$work/$side" >"$work/os2/$side/2ine/2ine.cfg"
    mapfile -t os2_specs < <(patterns / '*')
    XDG_CONFIG_HOME="$work/os2/$side" report FENSUM.EXE "$work/$side" $side "$loader" "$os2" "${os2_specs[@]}"
  fi
done
for f in "$work"/reports/tree/*.txt; do reports+=("$(basename "$f" .txt)"); done
echo "Reports of each side: ${reports[*]}"
[ -n "$windows" ] || echo "Left out: the Windows programs (no --windows)"
[ -n "$dos" ] || echo "Left out: FENSUMD.COM (no --dos)"
[ -n "$os2" ] || echo "Left out: FENSUM.EXE (no --os2)"

# What fensum-compare says of A and B on standard output, and its status; what it says on standard
# error is kept for the messages (a sanitizer's warning would be no part of the comparison).
compared() {
  local status=0
  out=$("$compare" "$1" "$2" 2>"$work/compare.err") || status=$?
  printf '%s\n%s' "$status" "$out"
}
count=0
side_a=("$work/tree")
for r in "${reports[@]}"; do side_a+=("$work/reports/tree/$r.txt"); done
# Every report of the tree, and the tree, against every other and against itself.
for a in "${side_a[@]}"; do
  for b in "${side_a[@]}"; do
    result=$(compared "$a" "$b")
    count=$((count + 1))
    [ "${result%%$'\n'*}" = 0 ] ||
      fail "$(basename "$a") against $(basename "$b"): ${result#*$'\n'} $(cat "$work/compare.err")"
  done
done
# Every report of the copy, and the copy, against every report of the tree and the tree, both ways.
side_b=("$work/copy")
for r in "${reports[@]}"; do side_b+=("$work/reports/copy/$r.txt"); done
for a in "${side_a[@]}"; do
  for b in "${side_b[@]}"; do
    for pair in "$a|$b" "$b|$a"; do
      x=${pair%%|*} y=${pair#*|}
      result=$(compared "$x" "$y")
      count=$((count + 1))
      status=${result%%$'\n'*} out=${result#*$'\n'}
      # The answer, the one line of the changed file, the counts.
      lines=$(printf '%s\n' "$out" | wc -l)
      answer=$(printf '%s\n' "$out" | head -n 1)
      first=$(printf '%s\n' "$out" | sed -n 2p)
      summary=$(printf '%s\n' "$out" | sed -n 3p)
      if [ "$status" != 1 ] || [ "$lines" != 3 ] || [[ "$answer" != "copy differs: 1 of "* ]] ||
        ! [[ "${first,,}" == *"changed file.txt: contents differ: "* ||
        "${first,,}" == *'change~1.txt: contents differ: '* ]] ||
        [[ "$summary" != *" same, 1 contents differ" ]]; then
        fail "$x against $y (status $status): $out $(cat "$work/compare.err")"
      fi
    done
  done
done
# Case twins of a case-sensitive tree, seen through the case-blind programs too (fensum.exe and
# fensum-tree.exe under Wine, whose drive paths make their reports case-insensitive): every pair
# of reports, and each against the tree, is the same.
twins="$work/twins"
mkdir -p "$twins/d/Sub" "$work/reports/twins"
printf 'upper' >"$twins/d/X.h"
printf 'lower' >"$twins/d/x.h"
printf 'only' >"$twins/d/Sub/Y.h"
find "$twins" -exec touch -d '1992-07-25 14:05:36 UTC' {} +
report fensum "$twins/d" twins "$host/fensum" '*' 'Sub/*'
report fensum-tree "$twins" twins "$host/fensum-tree" d
if [ -n "$windows" ]; then
  report fensum.exe "$twins/d" twins "$here/cmake/wine-run.sh" "$windows/fensum.exe" '*' 'Sub\*'
  report fensum-tree.exe "$twins" twins "$here/cmake/wine-run.sh" "$windows/fensum-tree.exe" d
fi
side_t=("$twins/d")
for f in "$work"/reports/twins/*.txt; do side_t+=("$f"); done
for a in "${side_t[@]}"; do
  for b in "${side_t[@]}"; do
    result=$(compared "$a" "$b")
    count=$((count + 1))
    [ "${result%%$'\n'*}" = 0 ] ||
      fail "twins: $(basename "$a") against $(basename "$b"): ${result#*$'\n'} $(cat "$work/compare.err")"
  done
done

echo "$count comparisons, $failures failed"
[ "$failures" = 0 ]
