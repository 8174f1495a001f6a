#!/usr/bin/env bash
# check_install.sh BUILD BINDIR SETTINGSDIR ASSETSDIR MANDIR DATADIR LIBDIR
# Installs BUILD into a scratch DESTDIR and compares what lands there with
# the expected list: files as "MODE PATH", folders left out.
set -euo pipefail
build=$1 bindir=$2 settings=$3 assets=$4 mandir=$5 datadir=$6 libdir=$7
stage=$(mktemp -d /tmp/tarnex-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" >/dev/null

expected=$(sort <<LIST
755 $bindir/tarnex
755 $bindir/tarnex-sim
644 $settings/Tarnex.ini
644 $assets/sp_normal.bmp
644 $assets/sp_black.bmp
644 $assets/sp_red.bmp
644 $assets/click.mp3
644 $assets/ding.mp3
644 $assets/tarnex_en.qm
644 $assets/tarnex_de.qm
644 $mandir/man1/tarnex.1
644 $mandir/man1/tarnex-sim.1
644 $datadir/applications/tarnex.desktop
644 $datadir/icons/hicolor/scalable/apps/tarnex.svg
644 $libdir/wireshark/plugins/tarnex.lua
LIST
)
found=$(cd "$stage" && find . -type f -printf '%m /%P\n' | sort)
if [ "$found" != "$expected" ]; then
  diff -u <(echo "$expected") <(echo "$found") || true
  echo "check_install: the installed files differ (- expected, + found)" >&2
  exit 1
fi
# The installed settings file sets nothing: the built-in defaults stand
# until a technician edits it.
if grep -Ev '^[[:space:]]*(;|$|\[)' "$stage$settings/Tarnex.ini"; then
  echo "check_install: the installed Tarnex.ini sets a key" >&2
  exit 1
fi
echo "check_install: $(echo "$found" | wc -l) files as expected"
