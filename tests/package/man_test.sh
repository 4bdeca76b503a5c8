#!/usr/bin/env bash
# Renders each manual page and fails on any warning.
set -euo pipefail
status=0
for page in "$@"; do
  if command -v mandoc >/dev/null; then
    out=$(mandoc -T lint -W warning "$page" 2>&1) || true
  else
    out=$(groff -ww -z -man "$page" 2>&1) || true
  fi
  out=$(printf '%s\n' "$out" | grep -v '^$' || true)
  if [ -n "$out" ]; then
    echo "$page:"
    echo "$out"
    status=1
  fi
done
exit $status
