#!/usr/bin/env bash
# Each program links nothing but Windows itself and the C runtime: it imports from KERNEL32.dll and
# msvcrt.dll alone, so that the .exe runs on any Windows without installing anything.
set -euo pipefail
objdump="$1"
shift
status=0
for program in "$@"; do
  imports="$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')"
  if [ "$imports" != "KERNEL32.DLL MSVCRT.DLL " ]; then
    echo "$program imports from: $imports" >&2
    status=1
  fi
done
exit $status
