#!/usr/bin/env bash
# Usage: target-packages.sh ARCH DIR PACKAGE...
# Fetches Debian packages built for another architecture (arm64, s390x) and unpacks them under
# DIR/root, without installing them: dpkg keeps no foreign architecture and the system is
# unchanged. (Installed through multiarch, they would add ARCH to dpkg for good and bring ARCH's
# libc6, which must be the same version as the system's own, so that apt may upgrade the system's
# C library to match.) The package lists of ARCH are kept in DIR as well.
set -euo pipefail
arch="$1"
dir="$(mkdir -p "$2" && cd "$2" && pwd)"
shift 2

apt_options=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o "Dir::State::Lists=$dir/lists"
  -o "Dir::Cache=$dir/cache" -o "Dir::State::status=/dev/null" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/debs" "$dir/root"
apt-get "${apt_options[@]}" -qq update
(cd "$dir/debs" && apt-get "${apt_options[@]}" -qq download "$@")
for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/root"; done
