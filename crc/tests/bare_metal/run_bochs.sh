#!/usr/bin/env bash
# Boots the bare-metal kernel test under Bochs on an emulated Tiger Lake (AVX-512, VPCLMULQDQ) from a
# GRUB rescue image and passes when it reports every kernel tested without a failure. Exits 77
# (skipped) where Bochs, its BIOS, GRUB's BIOS modules or xorriso are not installed (apt-get install
# bochs bochsbios grub-pc-bin xorriso).
#
#   run_bochs.sh PROGRAM
set -euo pipefail
program="$1"

for tool in bochs grub-mkrescue xorriso; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -d /usr/lib/grub/i386-pc ] || { echo "skipped: grub-pc-bin is not installed"; exit 77; }
[ -f /usr/share/bochs/BIOS-bochs-latest ] || { echo "skipped: bochsbios is not installed"; exit 77; }

work="$(mktemp -d "${TMPDIR:-/tmp}/fensum-bochs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/iso/boot/grub"
cp "$program" "$work/iso/boot/kernels"
cat >"$work/iso/boot/grub/grub.cfg" <<'CFG'
set timeout=0
menuentry kernels {
  multiboot /boot/kernels
  boot
}
CFG
grub-mkrescue -o "$work/boot.iso" "$work/iso" >"$work/grub-mkrescue.log" 2>&1 ||
  { cat "$work/grub-mkrescue.log"; exit 1; }

# No display, no sound; the program's report comes through the debug port 0xE9 and it ends the
# emulation through the shutdown port. The debugger that Debian's Bochs has built in is told to go on.
cat >"$work/bochsrc" <<RC
megs: 64
cpu: model=tigerlake, ips=100000000
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest
ata0-master: type=cdrom, path=$work/boot.iso, status=inserted
boot: cdrom
display_library: rfb, options="timeout=0"
sound: driver=dummy
speaker: enabled=0
port_e9_hack: enabled=1
clock: sync=none
log: $work/bochs.log
panic: action=fatal
RC
printf 'c\nquit\n' >"$work/commands"
cd "$work"
timeout 500 bochs -q -f bochsrc -rc commands </dev/null >bochs.out 2>&1 || true
report="$(grep -a '^kernel' bochs.out || true)"
echo "$report"
if ! grep -q '^kernels: PASSED$' <<<"$report"; then
  echo "--- last lines of the Bochs log:"
  tail -n 20 bochs.log
  exit 1
fi
