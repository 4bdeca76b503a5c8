#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, checks its fields, unpacks it into a scratch
# root and runs the fensum and fensumd it installs.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = fensum ] || fail "package name $(field Package)"
[ "$(field Version)" = 2.0 ] || fail "version $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort | tr '\n' ' ')
[ "$names" = "libc6 libstdc++6 " ] || fail "depends: $depends"

dpkg -x "$deb" "$work/root"
for f in usr/bin/fensum usr/bin/fensumd usr/bin/fensum-compare usr/share/man/man1/fensum.1 \
         usr/share/man/man1/fensumd.1 usr/share/man/man1/fensum-compare.1 usr/share/doc/fensum/README.md; do
  [ -e "$work/root/$f" ] || fail "missing $f"
done
cd "$work/root/usr/share/doc/fensum"
out=$(TZ=UTC "$work/root/usr/bin/fensum" README.md)
echo "$out" | grep -q "^$PWD/README.md\$" || fail "fensum output: $out"
echo "$out" | grep -q "Bytes Processed" || fail "fensum output: $out"
outd=$(TZ=UTC "$work/root/usr/bin/fensumd" README.md)
echo "$outd" | grep -q "^FENSUMD - Cyclic Redundancy Checker" || fail "fensumd output: $outd"
echo "$outd" | grep -q "Bytes Processed" || fail "fensumd output: $outd"
TZ=UTC "$work/root/usr/bin/fensum" README.md > "$work/a.txt" || true
TZ=UTC "$work/root/usr/bin/fensumd" README.md > "$work/b.txt" || true
outc=$("$work/root/usr/bin/fensum-compare" "$work/a.txt" "$work/b.txt") || fail "fensum-compare: $outc"
echo "$outc" | grep -q "^1 same, 0 contents differ" || fail "fensum-compare output: $outc"
echo "package $(basename "$deb"): Depends: $depends; installed programs ran"
