#!/usr/bin/env bash
# debian-root.sh DIR [DEBOOTSTRAP-OPTION...]: a fresh Debian 12 (bookworm)
# root in DIR, made by debootstrap from Debian's archive (minbase unless an
# option says --variant=...). For the tests that need a machine as a new
# user or the panel PC has it. Needs root; installs debootstrap if missing.
#
# The packages debootstrap downloads are kept in TARNEX_DEBOOTSTRAP_CACHE
# (default /var/cache/tarnex/debootstrap), so a second root of the same
# kind downloads nothing; a stale or broken cache is simply refilled.
set -euo pipefail
dir=${1:?usage: debian-root.sh DIR [DEBOOTSTRAP-OPTION...]}
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "debian-root: needs root (debootstrap, chroot)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "debian-root: installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    debootstrap </dev/null >/dev/null
fi
cache=${TARNEX_DEBOOTSTRAP_CACHE:-/var/cache/tarnex/debootstrap}
mkdir -p "$cache"
variant=--variant=minbase
for opt in "$@"; do
  case "$opt" in --variant=*) variant="" ;; esac
done
mirror=${TARNEX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
  echo "debian-root: $dir is not empty" >&2
  exit 1
fi
mkdir -p "$dir"
t0=$SECONDS
# shellcheck disable=SC2086 # $variant is one word or none
debootstrap $variant --cache-dir="$cache" "$@" bookworm "$dir" "$mirror" \
  >"$dir.debootstrap.log" 2>&1 || {
  tail -n 30 "$dir.debootstrap.log" >&2
  echo "debian-root: debootstrap failed (log: $dir.debootstrap.log)" >&2
  exit 1
}
rm -f "$dir.debootstrap.log"
# The same sources as a fresh installation: the release, its updates and
# its security updates.
cat >"$dir/etc/apt/sources.list" <<LIST
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
echo "debian-root: Debian 12 root in $dir ($((SECONDS - t0)) s)"
