#!/usr/bin/env bash
# test-kiosk-vm.sh [DEBDIR]: boots the two packages on a Debian 12 machine
# under QEMU and checks the kiosk from outside, as a panel PC would run it.
#
# The guest is a Debian 12 root made by scripts/debian-root.sh with the
# kernel, systemd and the packages' dependencies from Debian (no
# Recommends), a probe on its second serial port (scripts/kiosk-vm/probe)
# and the simulator as its controller on loopback (tarnex-sim.service). It
# gets no network (-nic none), a USB tablet (the mouse) and a sound card
# that plays into nothing; KVM when /dev/kvm is there, TCG otherwise.
# scripts/kiosk-vm/drive.py then installs the packages from DEBDIR (default:
# built here by scripts/build-deb.sh) with the guest's touch screen and
# frame capture (scripts/kiosk-vm/touch, frames), and drives the checks over
# the probe and QMP (screendump, mouse input); it prints each phase's time.
# TARNEX_VM_PHASES, TARNEX_VM_SOAK, TARNEX_VM_SOAK_QUIET and
# TARNEX_VM_SOAK_SEED choose phases and the touch soak (drive.py --help).
#
# Cached in TARNEX_VM_CACHE (default /var/cache/tarnex/kiosk-vm): the guest's
# base image with its kernel, keyed by its package list and the guest files
# (a new key builds a new one, the old one is removed). debian-root.sh keeps
# debootstrap's packages in /var/cache/tarnex/debootstrap, and apt in the
# guest root uses this machine's /var/cache/apt/archives. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
guest_files=$here/scripts/kiosk-vm
cache=${TARNEX_VM_CACHE:-/var/cache/tarnex/kiosk-vm}
t_start=$SECONDS

say() { echo "test-kiosk-vm: $*"; }
fail() {
  echo "test-kiosk-vm: FAIL: $*" >&2
  exit 1
}
phase() { say "phase $1: $(($2)) s"; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
bash "$here/scripts/install-deps.sh" vm

work=$(mktemp -d /var/tmp/tarnex-kiosk-vm.XXXXXX)
mounts=()
qemu_pid=
cleanup() {
  if [ -n "$qemu_pid" ]; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  if [ "${TARNEX_VM_KEEP:-0}" = 1 ]; then
    say "kept $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# --- the packages
t0=$SECONDS
version=$(sed -n 's/^project(tarnex VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
arch=$(dpkg --print-architecture)
if [ $# -ge 1 ]; then
  debs=$(realpath "$1")
else
  debs=$work/debs
  say "building the packages (log: $work/build-deb.log)"
  TARNEX_DEB_JOBS=${TARNEX_DEB_JOBS:-2} bash "$here/scripts/build-deb.sh" "$debs" \
    >"$work/build-deb.log" 2>&1 || {
    tail -n 40 "$work/build-deb.log" >&2
    fail "package build"
  }
fi
panel_deb=$debs/tarnex_${version}_${arch}.deb
kiosk_deb=$debs/tarnex-kiosk_${version}_all.deb
[ -f "$panel_deb" ] && [ -f "$kiosk_deb" ] || fail "no tarnex $version packages in $debs"
phase packages "SECONDS - t0"

# --- the base image: Debian 12 with the kernel, systemd, the packages'
# dependencies and the test's own units, but not the packages themselves.
# First alternatives, versions dropped: apt picks bookworm's.
guest_packages() {
  # debconf (tarnex-kiosk's questions) is in every Debian root already.
  for deb in "$panel_deb" "$kiosk_deb"; do dpkg-deb -f "$deb" Depends; done |
    tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' |
    grep -v -x -e '' -e tarnex -e tarnex-kiosk -e debconf
  # kernel and boot (libsystemd0 comes with systemd anyway: named here, the
  # key stays the same whether or not the panel links it); chattr for the
  # failed save; pgrep and ps; xwininfo and xwd for a window's own pixels;
  # the touch screen (python3-evdev), X's view of it (xinput) and the frame
  # capture (python3)
  printf '%s\n' linux-image-amd64 systemd-sysv libsystemd0 udev kmod e2fsprogs procps \
    x11-utils x11-apps python3 python3-evdev xinput
}
packages=$(guest_packages | sort -u | tr '\n' ' ')

make_base() {
  local root=$work/base-root out=$1
  bash "$here/scripts/debian-root.sh" "$root" --include=systemd-sysv
  # apt in the root: this machine's package cache, no services started.
  mount -t proc proc "$root/proc"
  mounts+=("$root/proc")
  mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
  mounts+=("$root/var/cache/apt/archives")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  local try
  for try in 1 2 3; do
    # Another apt on this machine may hold the shared cache's lock a while.
    if chroot "$root" apt-get update -qq &&
      chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends -o DPkg::Lock::Timeout=300 $packages \
        </dev/null >"$work/base-apt.log" 2>&1; then
      break
    fi
    tail -n 20 "$work/base-apt.log" >&2
    [ "$try" -lt 3 ] || fail "apt in the guest root"
    sleep 30
  done
  umount "$root/var/cache/apt/archives" "$root/proc"
  mounts=()
  rm -f "$root/usr/sbin/policy-rc.d" "$root/etc/resolv.conf"
  rm -rf "$root"/var/lib/apt/lists/*_Packages "$root"/var/cache/apt/*.bin

  echo tarnex-vm >"$root/etc/hostname"
  echo '/dev/vda / ext4 rw,errors=remount-ro 0 1' >"$root/etc/fstab"
  install -m 0755 "$guest_files/probe" "$root/usr/local/sbin/tarnex-vm-probe"
  install -m 0644 "$guest_files/tarnex-vm-probe.service" "$guest_files/tarnex-sim.service" \
    "$root/etc/systemd/system/"
  chroot "$root" systemctl enable -q tarnex-vm-probe.service
  # Nothing in the background that the test did not start.
  chroot "$root" systemctl mask -q apt-daily.timer apt-daily-upgrade.timer \
    e2scrub_all.timer fstrim.timer 2>/dev/null || true
  # The journal on disk, so that it survives the kiosk's restarts whole.
  mkdir -p "$root/var/log/journal"

  cp "$root"/boot/vmlinuz-* "$out.vmlinuz"
  cp "$root"/boot/initrd.img-* "$out.initrd"
  mkfs.ext4 -q -F -L tarnex-vm -d "$root" "$out.img" 4G
  rm -rf "$root"
}

key=$({
  echo "base 1: $packages"
  declare -f make_base
  cat "$guest_files/probe" "$guest_files/tarnex-vm-probe.service" "$guest_files/tarnex-sim.service"
} | sha256sum | cut -c1-16)
base=$cache/base-$key
t0=$SECONDS
if [ -f "$base.img" ] && [ -f "$base.vmlinuz" ] && [ -f "$base.initrd" ]; then
  say "base image $base.img (cached)"
else
  say "making the base image $base.img (Debian 12 and the packages' dependencies)"
  mkdir -p "$cache"
  rm -f "$cache"/base-*
  make_base "$work/base"
  mv "$work/base.vmlinuz" "$base.vmlinuz"
  mv "$work/base.initrd" "$base.initrd"
  mv "$work/base.img" "$base.img"
fi
phase "base image" "SECONDS - t0"

# --- what the guest gets on its second disk: the packages, the same ones
# with a higher version for the upgrade, the loopback settings.
t0=$SECONDS
upgrade_version=$version+vmtest1
data=$work/data
mkdir -p "$data/upgrade"
cp "$panel_deb" "$data/tarnex.deb"
cp "$kiosk_deb" "$data/tarnex-kiosk.deb"
cp "$guest_files/Tarnex.ini" "$data/Tarnex.ini"
# The touch screen and the frame capture: installed by drive.py on each run,
# so that changing them does not make a new base image.
mkdir "$data/vm-tools"
cp "$guest_files/touch" "$guest_files/frames" "$guest_files/tarnex-vm-touch.service" \
  "$guest_files/tarnex-vm-frames.service" "$data/vm-tools/"
for deb in "$panel_deb" "$kiosk_deb"; do
  tree=$work/repack
  rm -rf "$tree"
  dpkg-deb -R "$deb" "$tree"
  sed -i "s/^Version: .*/Version: $upgrade_version/" "$tree/DEBIAN/control"
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -b -Zxz "$tree" "$data/upgrade/$name.deb" >/dev/null
done
rm -rf "$work/repack"
mkfs.ext4 -q -F -L tarnex-data -d "$data" "$work/data.img" 256M >/dev/null
qemu-img create -q -f qcow2 -b "$base.img" -F raw "$work/root.qcow2"
phase "guest disks" "SECONDS - t0"

# --- boot
accel=tcg,thread=multi
[ -w /dev/kvm ] && accel=kvm
say "booting the guest ($accel; console log: $work/console.log)"
qemu-system-x86_64 -machine q35 -accel "$accel" -smp 2 -m 2048 \
  -kernel "$base.vmlinuz" -initrd "$base.initrd" \
  -append "root=/dev/vda rw console=ttyS0 quiet" \
  -drive "file=$work/root.qcow2,if=virtio,format=qcow2" \
  -drive "file=$work/data.img,if=virtio,format=raw,readonly=on" \
  -nic none -vga std -display none \
  -device qemu-xhci -device usb-tablet \
  -audiodev none,id=silence -device intel-hda -device hda-output,audiodev=silence \
  -serial "file:$work/console.log" \
  -chardev "socket,id=probe,path=$work/probe.sock,server=on,wait=off" -serial chardev:probe \
  -qmp "unix:$work/qmp.sock,server=on,wait=off" \
  -pidfile "$work/qemu.pid" >"$work/qemu.log" 2>&1 &
qemu_pid=$!

/usr/bin/python3 "$guest_files/drive.py" --work "$work" --qemu-pid "$qemu_pid" \
  --version "$version" --upgrade-version "$upgrade_version" \
  --soak "${TARNEX_VM_SOAK:-60}" --soak-quiet "${TARNEX_VM_SOAK_QUIET:-0}" \
  ${TARNEX_VM_SOAK_SEED:+--soak-seed "$TARNEX_VM_SOAK_SEED"} \
  ${TARNEX_VM_PHASES:+--phases "$TARNEX_VM_PHASES"} || {
  echo "--- last lines of the guest's console" >&2
  tail -n 30 "$work/console.log" >&2 || true
  fail "see above"
}
say "passed (all $((SECONDS - t_start)) s)"
