#!/usr/bin/env bash
# Runs Windows programs under Wine, in a prefix of its own next to the build tree's CMakeCache.txt
# (or in $WINEPREFIX when that is set). Wine's own messages are silenced, and its .NET and HTML
# engines are never asked for.
#
#   wine-run.sh PROGRAM [ARG...]  runs PROGRAM; when it ends with a status other than 0, says so on
#                                 standard error with the state of the prefix's Wine server
#   wine-run.sh --ready DIR       makes the prefix of the build tree DIR ready (the tests' setup)
#   wine-run.sh --stop DIR        ends its server and whatever still runs in it (their cleanup)
#
# Ready means: the prefix booted; drives D: and E: mapped onto two directories of its own
# (drives/d, drives/e), each holding the marker file FENSUM-TEST-DRIVE that tells the tests they may
# empty and fill it; and one Wine server that accepts programs and outlives each by a minute. Every
# run checks that first and, where it is not so, makes it so under a lock, so that parallel runs never
# race on any of it.
#
# The server is the fragile part. Once the last program has ended and the server's persistence has
# run out, the server shuts down, and a program that Wine starts meanwhile starts a server of its own,
# which Debian's wineserver starts with no persistence (-p0): that one shuts down and starts again
# between any two programs, and every program that arrives while it shuts down races with it. So a
# run waits for a server that shuts down, or that would, to end, and starts its own.
set -euo pipefail

wine=wine64
command -v "$wine" >/dev/null || wine=/usr/lib/wine/wine64
command -v "$wine" >/dev/null || wine=wine
wineserver=wineserver
command -v "$wineserver" >/dev/null || wineserver=/usr/lib/wine/wineserver
persistence=60
# Wine maps the page that it shares with every program at a fixed address, which a randomly laid out
# address space now and then holds already: Wine then fails before the program starts, with status 1
# and a message on a channel silenced here ("failed to map the shared user data"), and so does a
# program that the tests start (CreateProcess fails with error 1359). So Wine and what it starts run
# with the address space laid out without randomization.
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)

# The prefix of the build tree that holds directory $1.
prefix_of() {
  local dir
  dir="$(cd "$1" && pwd)"
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  [ "$dir" != / ] || dir="$(cd "$1" && pwd)"
  echo "$dir/wineprefix"
}

if [ "${1:-}" = --ready ] || [ "${1:-}" = --stop ]; then
  mode="$1" tree="$2"
else
  mode=run program="$1" tree="$(dirname "$1")"
  shift
fi
[ -n "${WINEPREFIX:-}" ] || WINEPREFIX="$(prefix_of "$tree")"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

# Wine keeps the server's lock and socket in a directory named by the prefix's device and inode:
# Debian's Wine below /run/user/UID/wine when that exists, else below $TMPDIR under the name that the
# prefix's file "wineserver" holds; Wine itself below /tmp/.wine-UID.
server_dir() {
  local dev ino uid name root
  read -r dev ino < <(stat -c '%d %i' "$WINEPREFIX")
  uid="$(id -u)"
  name="$(printf 'server-%x-%x' "$dev" "$ino")"
  for root in "/run/user/$uid/wine" "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver" 2>/dev/null)" "/tmp/.wine-$uid"; do
    if [ -f "$root/$name/lock" ]; then
      echo "$root/$name"
      return
    fi
  done
  return 1
}

# Sets server to the id of the process that holds the server's lock (empty if none does) and state to
# none, stopping (it no longer accepts programs), fleeting (it accepts them but was not started here,
# so it may shut down between two of them) or up.
probe_server() {
  local dir dev ino sockets cmdline
  server="" state=none
  [ -d "$WINEPREFIX" ] && dir="$(server_dir)" || return 0
  read -r dev ino < <(stat -c '%d %i' "$dir/lock")
  # /proc/locks names the file by its device's major and minor number and its inode.
  server="$(awk -v file="$(printf '%02x:%02x:%d' $((dev >> 8 & 0xfff)) $((dev & 0xff | dev >> 12 & 0xfff00)) "$ino")" \
    '$2 == "POSIX" && $6 == file { print $5; exit }' /proc/locks)"
  [ -n "$server" ] || return 0
  # The server listens on its socket until it begins to shut down.
  sockets="$(find "/proc/$server/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n' || true)"
  cmdline="$(tr '\0' ' ' <"/proc/$server/cmdline" 2>/dev/null || true)"
  if ! awk -v sockets="$sockets" 'BEGIN { n = split(sockets, s, "\n"); for (i = 1; i <= n; i++) ours[s[i]] = 1 }
         $4 == "00010000" && ($7 in ours) { found = 1; exit } END { exit !found }' /proc/net/unix; then
    state=stopping
  else
    case " $cmdline" in
      *" -p$persistence "*) state=up ;;
      *) state=fleeting ;;
    esac
  fi
}

describe_server() {
  case "$state" in
    none) echo "no Wine server runs for $WINEPREFIX" ;;
    stopping) echo "the Wine server for $WINEPREFIX (process $server) is shutting down" ;;
    fleeting) echo "the Wine server for $WINEPREFIX (process $server) accepts programs, but may shut down between two" ;;
    up) echo "the Wine server for $WINEPREFIX (process $server) accepts programs" ;;
  esac
}

ready() {
  [ -f "$WINEPREFIX/.fensum-ready" ] || return 1
  for letter in d e; do
    [ -f "$WINEPREFIX/drives/$letter/FENSUM-TEST-DRIVE" ] && [ -L "$WINEPREFIX/dosdevices/$letter:" ] || return 1
  done
  probe_server
  [ "$state" = up ]
}

# Everything started here leaves the lock's descriptor (9) and the caller's streams alone: a server
# that kept the one would hold the lock, one that kept the others would keep ctest waiting for them.
make_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.fensum-ready" ]; then
    "${fixed_layout[@]}" "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    "$wineserver" -w 9>&- 2>/dev/null || true # the prefix is written out when its server ends
    touch "$WINEPREFIX/.fensum-ready"
  fi
  for letter in d e; do
    mkdir -p "$WINEPREFIX/drives/$letter"
    touch "$WINEPREFIX/drives/$letter/FENSUM-TEST-DRIVE"
    [ -L "$WINEPREFIX/dosdevices/$letter:" ] || ln -sfn "../drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
  done
  probe_server
  if [ "$state" != up ]; then
    [ "$state" = none ] || "$wineserver" -w 9>&- 2>/dev/null || true
    "$wineserver" -p"$persistence" </dev/null >/dev/null 2>&1 9>&- || true
    # Wine's own services start with the first program: a program that does nothing starts them.
    "${fixed_layout[@]}" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    probe_server
  fi
  exec 9>&-
}

case "$mode" in
  --ready)
    make_ready
    echo "$(describe_server); drives D: and E: are $WINEPREFIX/drives/d and e"
    [ "$state" = up ]
    ;;
  --stop)
    if [ -d "$WINEPREFIX" ]; then
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
    fi
    ;;
  run)
    ready || make_ready
    before="$server"
    set +e
    "${fixed_layout[@]}" "$wine" "$program" "$@" | { IFS= read -r -d '' -n 1 first && printf '%s' "$first" && cat; }
    statuses=("${PIPESTATUS[@]}")
    set -e
    [ "${statuses[0]}" != 0 ] || exit 0
    probe_server
    {
      echo "wine-run.sh: $(basename "$program") ended with status ${statuses[0]}; $(describe_server)."
      if [ "$server" != "$before" ]; then
        echo "wine-run.sh: it started under the server that was process ${before:-(none)}: the server changed while it ran."
      fi
      if [ "${statuses[1]}" != 0 ]; then
        echo "wine-run.sh: it wrote nothing, so Wine may not have started it; WINEDEBUG=err+all shows Wine's errors."
      fi
    } >&2
    exit "${statuses[0]}"
    ;;
esac
