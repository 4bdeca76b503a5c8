#!/usr/bin/env bash
# CPU time of fensum on one large file read from a slow disk: the file's pages dropped
# (posix_fadvise(POSIX_FADV_DONTNEED)) and the disk throttled to a rate for this run alone with a
# cgroup v1 blkio limit, reading ahead against FENSUM_JOBS=1, in paired rounds. A thread that waits
# for another's read must sleep, so the two CPU times stay close. Needs root and
# /sys/fs/cgroup/blkio.
#   bench/throttled_disk.sh [--fensum build/fensum] [--dir /var/tmp/fensum-throttled] [--mb 100]
#                           [--rate 20971520] [--runs 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fensum="$root/build/fensum" dir=/var/tmp/fensum-throttled mb=100 rate=20971520 runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --fensum) fensum="$(realpath "$2")"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --mb) mb="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$dir"
file="$dir/SLOW.BIN"
[ "$(stat -c %s "$file" 2>/dev/null || echo 0)" = $((mb << 20)) ] ||
  head -c $((mb << 20)) /dev/urandom > "$file"
sync
device="$(stat -c %d "$file")"  # the file system's device: major * 256 + minor
device="$((device >> 8)):$((device & 255))"
# The file system may sit on a partition: throttle the whole disk it is on.
if [ -e "/sys/dev/block/$device/partition" ]; then
  device="$(cat "/sys/dev/block/$device/../dev")"
fi
group="/sys/fs/cgroup/blkio/fensum-throttled-$$"
mkdir "$group"
trap 'rmdir "$group"' EXIT
echo "$device $rate" > "$group/blkio.throttle.read_bps_device"
drop() { python3 -c 'import os, sys; fd = os.open(sys.argv[1], os.O_RDONLY); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$file"; }
# Prints elapsed, user and system seconds of one throttled run.
run() {
  drop
  sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh "$group" \
    /usr/bin/time -f "%e %U %S" env "$@" "$fensum" "$file" 2>&1 >/dev/null | tail -1
}
echo "$mb MiB at $rate bytes/s on $device, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "round | reading ahead: elapsed user system | FENSUM_JOBS=1: elapsed user system"
for round in $(seq "$runs"); do
  ahead="$(run FENSUM_JOBS=)"
  one="$(run FENSUM_JOBS=1)"
  echo "$round | $ahead | $one"
done
