#!/usr/bin/env bash
# test-deb.sh [OUT]: builds the packages tarnex and tarnex-kiosk and checks
# them without installing anything on this machine:
#  - their contents against the expected layout, the conffile, the versions;
#  - tarnex-kiosk's debconf questions, and the maintainer scripts' editor of
#    Tarnex.ini on sample files, read back by the unpacked panel's --check;
#  - lintian (errors and unexplained warnings fail);
#  - the kiosk unit with systemd-analyze verify and security (exposure 4.5
#    at most), in the unpacked tree;
#  - the unpacked tarnex under Xvfb, in an empty working folder, with a
#    loopback Tarnex.ini in etc/tarnex of the unpacked tree and the pictures
#    from its usr/share/tarnex (TARNEX_ROOT), until its first command frame
#    reaches a loopback receiver.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build-deb}")
t0=$SECONDS

fail() {
  echo "test-deb: FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d /tmp/tarnex-deb-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- build (the programs only; two jobs keep CI's machine responsive)
echo "test-deb: building the packages (log: $scratch/build.log)"
if ! TARNEX_DEB_JOBS=${TARNEX_DEB_JOBS:-2} bash "$here/scripts/build-deb.sh" "$out" \
  >"$scratch/build.log" 2>&1; then
  tail -n 60 "$scratch/build.log" >&2
  fail "package build"
fi
build_seconds=$((SECONDS - t0))
version=$(sed -n 's/^project(tarnex VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
arch=$(dpkg --print-architecture)
panel_deb="$out/tarnex_${version}_${arch}.deb"
kiosk_deb="$out/tarnex-kiosk_${version}_all.deb"
[ -f "$panel_deb" ] || fail "no $panel_deb"
[ -f "$kiosk_deb" ] || fail "no $kiosk_deb"

# --- contents: files and links only, as "MODE PATH"
contents() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }' | sort -k2
}
expect_contents() {
  local deb=$1 expected=$2
  if ! diff -u <(echo "$expected" | sort -k2) <(contents "$deb") >"$scratch/diff"; then
    cat "$scratch/diff" >&2
    fail "contents of $(basename "$deb") (- expected, + found)"
  fi
}
expect_contents "$panel_deb" "\
-rw-r--r-- /etc/tarnex/Tarnex.ini
-rwxr-xr-x /usr/bin/tarnex
-rwxr-xr-x /usr/bin/tarnex-sim
-rw-r--r-- /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wireshark/plugins/tarnex.lua
-rw-r--r-- /usr/share/applications/tarnex.desktop
-rw-r--r-- /usr/share/doc/tarnex/changelog.gz
-rw-r--r-- /usr/share/doc/tarnex/copyright
-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/tarnex.svg
-rw-r--r-- /usr/share/man/man1/tarnex-sim.1.gz
-rw-r--r-- /usr/share/man/man1/tarnex.1.gz
-rw-r--r-- /usr/share/tarnex/click.mp3
-rw-r--r-- /usr/share/tarnex/ding.mp3
-rw-r--r-- /usr/share/tarnex/sp_black.bmp
-rw-r--r-- /usr/share/tarnex/sp_normal.bmp
-rw-r--r-- /usr/share/tarnex/sp_red.bmp
-rw-r--r-- /usr/share/tarnex/tarnex_de.qm
-rw-r--r-- /usr/share/tarnex/tarnex_en.qm"
expect_contents "$kiosk_deb" "\
-rw-r--r-- /lib/systemd/system/tarnex-kiosk.service
-rwxr-xr-x /usr/libexec/tarnex-kiosk/session
-rwxr-xr-x /usr/libexec/tarnex-kiosk/tarnex-kiosk
-rw-r--r-- /usr/share/doc/tarnex-kiosk/changelog.gz
-rw-r--r-- /usr/share/doc/tarnex-kiosk/copyright
-rw-r--r-- /usr/share/lintian/overrides/tarnex-kiosk"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$panel_deb" Version)" = "$version" ] || fail "tarnex version is not $version"
[ "$(field "$kiosk_deb" Version)" = "$version" ] || fail "tarnex-kiosk version is not $version"
[ "$(dpkg-deb --ctrl-tarfile "$panel_deb" | tar -xOf - ./conffiles)" = /etc/tarnex/Tarnex.ini ] ||
  fail "/etc/tarnex/Tarnex.ini is not tarnex's only conffile"
field "$panel_deb" Depends | grep -q 'libqt6widgets6' || fail "tarnex: no shared-library dependencies"
# Loaded at run time only when publishing, so the shlibs scan cannot see it.
field "$panel_deb" Depends | grep -q 'libmosquitto1' || fail "tarnex does not depend on libmosquitto1"
for dep in "tarnex (>= $version)" xinit x11-xserver-utils xserver-xorg-core adduser; do
  field "$kiosk_deb" Depends | grep -qF "$dep" || fail "tarnex-kiosk does not depend on $dep"
done
# Not enabled by installation: debhelper's --no-enable snippet re-enables
# only a unit that was installed and enabled before. The data folder goes
# on purge only.
dpkg-deb --ctrl-tarfile "$kiosk_deb" | tar -xf - -C "$scratch" ./postinst ./postrm
awk '/deb-systemd-helper debian-installed/ { guarded = 1 }
     /deb-systemd-helper (--quiet )?enable/ && !guarded { bad = 1 }
     END { exit bad }' "$scratch/postinst" ||
  fail "tarnex-kiosk's postinst enables the kiosk on installation"
[ "$(grep -c 'rm -rf' "$scratch/postrm")" = 1 ] &&
  grep -q '^data=/var/lib/tarnex$' "$scratch/postrm" &&
  awk '/^purge\)/,/;;/' "$scratch/postrm" | grep -q 'rm -rf "\$data"' ||
  fail "tarnex-kiosk's postrm removes /var/lib/tarnex outside purge"
# Tarnex.ini may hold a password: purge never leaves it to everyone.
! grep -Eq 'chmod 0?6[0-7][4-7]' "$scratch/postrm" ||
  fail "tarnex-kiosk's postrm makes Tarnex.ini readable by everyone"
echo "test-deb: contents, versions, conffile and dependencies as expected"

# --- debconf: the config script asks for the controller's addresses, the
# postinst writes them into Tarnex.ini, purge forgets them.
dpkg-deb --ctrl-tarfile "$kiosk_deb" | tar -xf - -C "$scratch" ./config ./templates
field "$kiosk_deb" Depends | grep -q debconf || fail "tarnex-kiosk does not depend on debconf"
for question in controller-ip alternate-ip; do
  grep -qx "Template: tarnex-kiosk/$question" "$scratch/templates" ||
    fail "tarnex-kiosk has no question $question"
done
grep -q db_purge "$scratch/postrm" || fail "tarnex-kiosk's postrm keeps its debconf answers"
# One reader and editor of Tarnex.ini in both scripts.
link_block() {
  sed -n '/^# --- Tarnex.ini.s \[Link\] addresses/,/^# --- end of the \[Link\] block/p' "$1"
}
link_block "$scratch/postinst" >"$scratch/link_ini.sh"
[ -s "$scratch/link_ini.sh" ] && [ "$(link_block "$scratch/config")" = "$(cat "$scratch/link_ini.sh")" ] ||
  fail "tarnex-kiosk's config and postinst read Tarnex.ini differently"
link_ini() { sh -c '. "$0"; link_ini "$@"' "$scratch/link_ini.sh" "$@"; }
for pair in "127.0.0.1 127.0.0.1" "127.000.000.001 127.0.0.1" " 127.1.2.3 127.1.2.3" \
  "256.0.0.1 -" "1.2.3 -" "1.2.3.4.5 -" "1.2.3.4:8888 -" "panel.lan -" "0001.2.3.4 -"; do
  text=${pair% *}
  want=${pair##* }
  got=$(link_ini canon "$text") || got=-
  [ "$got" = "$want" ] || fail "link_ini canon '$text' gives '$got', not '$want'"
done
# On the shipped file: no address set (so an install that keeps the
# defaults writes nothing); a new address goes below its commented-out line
# and changes no other line; a second one replaces it in place.
shipped=$scratch/shipped.ini
dpkg-deb --fsys-tarfile "$panel_deb" | tar -xOf - ./etc/tarnex/Tarnex.ini >"$shipped"
[ "$(link_ini read "$shipped")" = "- -" ] || fail "the shipped Tarnex.ini sets an address"
link_ini write "$shipped" 127.0.0.5 127.0.0.6 >"$scratch/set.ini"
[ "$(diff "$shipped" "$scratch/set.ini" | grep '^[<>]')" = "\
> ControllerIP=127.0.0.5
> AlternateIP=127.0.0.6" ] &&
  [ "$(grep -A1 '^;ControllerIP=' "$scratch/set.ini" | tail -n1)" = ControllerIP=127.0.0.5 ] &&
  [ "$(grep -A1 '^;AlternateIP=' "$scratch/set.ini" | tail -n1)" = AlternateIP=127.0.0.6 ] &&
  [ "$(link_ini read "$scratch/set.ini")" = "127.0.0.5 127.0.0.6" ] || {
  diff "$shipped" "$scratch/set.ini" >&2
  fail "the postinst's Tarnex.ini editor on the shipped file"
}
link_ini write "$scratch/set.ini" 127.0.0.1 "" >"$scratch/reset.ini"
[ "$(diff "$scratch/set.ini" "$scratch/reset.ini" | grep '^[<>]')" = "\
< ControllerIP=127.0.0.5
> ControllerIP=127.0.0.1" ] || fail "the postinst's Tarnex.ini editor on a set address"
echo "test-deb: debconf questions, purge, and the Tarnex.ini editor as expected"

# --- lintian: no errors; every warning is overridden in debian/ with its reason
if ! lintian --fail-on error,warning --display-level '>=warning' \
  "$panel_deb" "$kiosk_deb" >"$scratch/lintian" 2>&1; then
  cat "$scratch/lintian" >&2
  fail lintian
fi
echo "test-deb: lintian clean"

# --- unpack (never install) and verify the unit there
root="$scratch/root"
mkdir -p "$root"
dpkg-deb -x "$panel_deb" "$root"
dpkg-deb -x "$kiosk_deb" "$root"
# The unit's targets and slices come from the host's systemd.
for unit in /lib/systemd/system/*.target /lib/systemd/system/*.slice; do
  [ -e "$root/lib/systemd/system/${unit##*/}" ] || cp -P "$unit" "$root/lib/systemd/system/"
done
if ! systemd-analyze verify --man=no --root="$root" /lib/systemd/system/tarnex-kiosk.service \
  >"$scratch/verify" 2>&1 || [ -s "$scratch/verify" ]; then
  cat "$scratch/verify" >&2
  fail "systemd-analyze verify tarnex-kiosk.service"
fi
echo "test-deb: systemd-analyze verify: no complaints"

# --- the postinst's reading of Tarnex.ini against the unpacked panel's own
# (tarnex --check starts nothing): the addresses it would use, on the file
# the editor wrote and on files a technician might leave.
mkdir "$scratch/ini"
cp "$scratch/set.ini" "$scratch/ini/edited.ini"
printf '[Link]\nControllerIP = "127.000.0.5" ; main\nAlternateIP=127.0.0.7;x\n' \
  >"$scratch/ini/quoted.ini"
printf '[Link]\nControllerIP=127.0.0.1\n[link]\nAlternateIP=127.0.0.9\n[Other]\nControllerIP=127.0.0.3\n[ Link ]\nControllerIP=127.0.0.2\n' \
  >"$scratch/ini/sections.ini"
printf '[Link]\nControllerIP=127.0.0.256\nAlternateIP=127.0.0\n' >"$scratch/ini/invalid.ini"
printf '[Link]\r\nControllerIP=127.1.1.1\r\n;AlternateIP=127.1.1.2\r\n' >"$scratch/ini/crlf.ini"
for ini in "$scratch"/ini/*.ini; do
  QT_QPA_PLATFORM=offscreen "$root/usr/bin/tarnex" --check "$ini" >"$scratch/check" 2>&1 || true
  panel=$(awk '$1 == "Link/ControllerIP" || $1 == "Link/AlternateIP" {
    printf "%s%s", sep, ($4 ~ /^[(]default/ ? "-" : $3); sep = " " }' "$scratch/check")
  ours=$(link_ini read "$ini")
  [ "$panel" = "$ours" ] || {
    cat "$scratch/check" >&2
    fail "$(basename "$ini"): the panel reads '$panel', the postinst '$ours'"
  }
done
echo "test-deb: the postinst reads the addresses as the unpacked panel does ($(ls "$scratch/ini" | wc -l) files)"
# The sandbox, scored as in the booted guest (scripts/test-kiosk-vm.sh).
systemd-analyze security --offline=true --root="$root" --no-pager tarnex-kiosk.service \
  >"$scratch/security" 2>&1 || true
exposure=$(sed -n 's/.*Overall exposure level for tarnex-kiosk.service: \([0-9.]*\).*/\1/p' \
  "$scratch/security")
[ -n "$exposure" ] || {
  cat "$scratch/security" >&2
  fail "systemd-analyze security gave no exposure level"
}
awk -v e="$exposure" 'BEGIN { exit !(e <= 4.5) }' || {
  grep '✗' "$scratch/security" >&2
  fail "tarnex-kiosk.service: exposure $exposure, above 4.5"
}
echo "test-deb: systemd-analyze security: exposure $exposure (4.5 at most)"

# --- the unpacked panel under Xvfb sends its first command frame
# A loopback receiver: the controller's socket, and one that holds the
# panel's status port so no other program gets its traffic. It prints both
# port numbers, then waits for one datagram.
perl -MIO::Socket::INET -MIO::Select -e '
  $| = 1;
  my $ctl = IO::Socket::INET->new(Proto => "udp", LocalAddr => "127.0.0.1", LocalPort => 0)
    or die "receiver: $!\n";
  my $hold = IO::Socket::INET->new(Proto => "udp", LocalAddr => "0.0.0.0", LocalPort => 0)
    or die "receiver: $!\n";
  print $ctl->sockport, " ", $hold->sockport, "\n";
  IO::Select->new($ctl)->can_read(60) or die "receiver: no datagram in 60 s\n";
  $ctl->recv(my $frame, 4096);
  print unpack("H*", $frame), "\n";
' >"$scratch/receiver" 2>&1 &
receiver=$!
pids+=("$receiver")
for _ in $(seq 100); do
  [ -s "$scratch/receiver" ] && break
  sleep 0.1
done
read -r ctl_port panel_port <"$scratch/receiver" || fail "receiver did not start"

# The unpacked tree's own settings file, replaced by a loopback one: the
# panel must never start with the machine LAN's addresses here.
cat >"$root/etc/tarnex/Tarnex.ini" <<INI
[Link]
ControllerIP=127.0.0.1
AlternateIP=127.0.0.2
RemotePort=$ctl_port
LocalPort=$panel_port
INI

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=$(cat "$scratch/display")
[ -n "$display" ] || fail "Xvfb did not start"

mkdir "$scratch/work"
(cd "$scratch/work" && exec env -u QT_QPA_PLATFORM DISPLAY=":$display" TARNEX_ROOT="$root" \
  "$root/usr/bin/tarnex" >"$scratch/panel.log" 2>&1) &
panel=$!
pids+=("$panel")

if ! wait "$receiver"; then
  cat "$scratch/receiver" "$scratch/panel.log" >&2
  fail "no command frame from the unpacked panel"
fi
frame=$(sed -n 2p "$scratch/receiver")
[ "${#frame}" = 58 ] && [ "${frame:0:2}" = aa ] || fail "not a command frame: $frame"
kill "$panel"
wait "$panel" 2>/dev/null || true
for line in "Tarnex.ini from $root/etc/tarnex/Tarnex.ini" \
  "sp_normal.bmp from $root/usr/share/tarnex/sp_normal.bmp" \
  "click.mp3 from $root/usr/share/tarnex/click.mp3"; do
  grep -qF "$line" "$scratch/panel.log" || {
    cat "$scratch/panel.log" >&2
    fail "the panel's log lacks \"$line\""
  }
done
! grep -q "cannot load picture" "$scratch/panel.log" || fail "a picture was not found"
echo "test-deb: the unpacked panel sent its first command frame ($frame)"

echo "test-deb: passed (package build ${build_seconds} s, all $((SECONDS - t0)) s)"
