#!/usr/bin/env bash
# Builds the Debian package from a finished build tree twice, checks that both are the same bytes,
# checks its fields and that lintian finds nothing to say, unpacks it into a scratch root and runs the
# fensum, fensumd, fensum-compare and fensum-tree it installs. Without lintian: skipped (77), once the rest passed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for run in 1 2; do
  (cd "$build" && cpack -G DEB -B "$work/out$run" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
  [ $run = 1 ] && sleep 1.1  # a second apart, so that a time stamp taken from the clock would show
done
deb=$(ls "$work"/out1/*.deb)
cmp -s "$deb" "$work"/out2/*.deb || fail "two packages of the same build differ"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = fensum ] || fail "package name $(field Package)"
[ "$(field Version)" = 2.0 ] || fail "version $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
# The long description: continuation lines with exactly one leading blank, as Debian shows them.
dpkg-deb -I "$deb" control | sed -n '/^Description:/,/^[A-Z]/p' | sed '1d;/^[A-Z]/d' >"$work/description"
[ -s "$work/description" ] || fail "no long description"
if grep -qv '^ [^ ]' "$work/description"; then fail "description lines: $(cat -A "$work/description")"; fi
grep -q 'fensum-compare' "$work/description" || fail "the description does not name fensum-compare"
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort | tr '\n' ' ')
[ "$names" = "libc6 libstdc++6 " ] || fail "depends: $depends"

have_lintian=no
if command -v lintian >/dev/null; then
  have_lintian=yes
  lintian --allow-root "$deb" >"$work/lintian" 2>&1 || true
  if grep -q '^[EW]:' "$work/lintian"; then cat "$work/lintian"; fail "lintian reports errors or warnings"; fi
fi

dpkg -x "$deb" "$work/root"
doc=usr/share/doc/fensum
for f in usr/bin/fensum usr/bin/fensumd usr/bin/fensum-compare usr/bin/fensum-tree usr/share/man/man1/fensum.1.gz \
         usr/share/man/man1/fensumd.1.gz usr/share/man/man1/fensum-compare.1.gz usr/share/man/man1/fensum-tree.1.gz $doc/README.md $doc/usage.md $doc/dos-and-os2.md $doc/reliability.md $doc/copyright $doc/changelog.gz; do
  [ -e "$work/root/$f" ] || fail "missing $f"
done
file "$work/root/usr/bin/fensum" | grep -q ', stripped' || fail "fensum is not stripped"
# The installed README stands on its own: every relative link it has leads to a file installed beside it.
grep -o '](\([^)#]*\))' "$work/root/$doc/README.md" | sed 's/^](//; s/)$//' | grep -v '://' | sort -u |
  while read -r link; do [ -e "$work/root/$doc/$link" ] || fail "installed README links to $link"; done
grep -q 'installed README ends here' "$work/root/$doc/README.md" && fail "README not cut at its marker"
grep -q 'not installed\|installed again' "$work/root/$doc/README.md" && fail "README keeps a part for developers"

cd "$work/root/$doc"
out=$(TZ=UTC "$work/root/usr/bin/fensum" README.md)
echo "$out" | grep -q "^$PWD/README.md\$" || fail "fensum output: $out"
echo "$out" | grep -q "Bytes Processed" || fail "fensum output: $out"
outd=$(TZ=UTC "$work/root/usr/bin/fensumd" README.md)
echo "$outd" | grep -q "^FENSUMD - Cyclic Redundancy Checker" || fail "fensumd output: $outd"
echo "$outd" | grep -q "Bytes Processed" || fail "fensumd output: $outd"
TZ=UTC "$work/root/usr/bin/fensum" README.md > "$work/a.txt" || true
TZ=UTC "$work/root/usr/bin/fensumd" README.md > "$work/b.txt" || true
outt=$(TZ=UTC "$work/root/usr/bin/fensum-tree" .) || fail "fensum-tree: $outt"
echo "$outt" | grep -q "^$PWD/./README.md\$" || fail "fensum-tree output: $outt"
outc=$("$work/root/usr/bin/fensum-compare" "$work/a.txt" "$work/b.txt") || fail "fensum-compare: $outc"
echo "$outc" | grep -q "^copy intact: 1 file$" || fail "fensum-compare output: $outc"
if [ "$have_lintian" = no ]; then
  # Everything else passed; without lintian the package is not judged as Debian judges it.
  echo "package $(basename "$deb"): Depends: $depends; installed programs ran; lintian not installed: skipped"
  exit 77
fi
echo "package $(basename "$deb"): Depends: $depends; lintian: no errors or warnings; installed programs ran"
