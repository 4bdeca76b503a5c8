#!/usr/bin/env bash
# Runs a Windows program under Wine, in a prefix of its own next to the build tree's CMakeCache.txt
# (or in $WINEPREFIX when that is set), made on first use under a lock so that parallel tests share
# it. Wine's own messages are silenced, and its .NET and HTML engines are never asked for.
#
# Drives D: and E: of the prefix are two directories of its own (drives/d, drives/e), each holding
# the marker file FENSUM-TEST-DRIVE that tells the tests they may empty and fill it.
set -euo pipefail
program="$1"
shift

if [ -z "${WINEPREFIX:-}" ]; then
  dir="$(cd "$(dirname "$program")" && pwd)"
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  [ "$dir" != / ] || dir="$(cd "$(dirname "$program")" && pwd)"
  export WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

wine=wine64
command -v "$wine" >/dev/null || wine=/usr/lib/wine/wine64
command -v "$wine" >/dev/null || wine=wine
wineserver=wineserver
command -v "$wineserver" >/dev/null || wineserver=/usr/lib/wine/wineserver

if [ ! -f "$WINEPREFIX/.fensum-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.fensum-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w 2>/dev/null || true
    touch "$WINEPREFIX/.fensum-ready"
  fi
  exec 9>&-
fi

for letter in d e; do
  if [ ! -f "$WINEPREFIX/drives/$letter/FENSUM-TEST-DRIVE" ]; then
    mkdir -p "$WINEPREFIX/drives/$letter"
    touch "$WINEPREFIX/drives/$letter/FENSUM-TEST-DRIVE"
  fi
  [ -L "$WINEPREFIX/dosdevices/$letter:" ] || ln -sfn "../drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
done

# A server that outlives each program by 30 s spares every later one the server's start (seconds).
# It and Wine's own services are started apart from the program's output, by a program that does
# nothing, so that none of them holds the caller's pipes open (ctest waits for those to close).
if "$wineserver" -p30 </dev/null >/dev/null 2>&1; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

exec "$wine" "$program" "$@"
