#!/usr/bin/env bash
# install-deps.sh [PURPOSE...]: installs the Debian packages a purpose needs,
# only those that are missing; with everything present it only checks.
#   run     build and run the panel and the simulator (scripts/run.sh)
#   screen  a virtual screen for a machine without one (xvfb-run)
#   test    build and run the tests (ctest), with their servers and tools
#   deb     build and check the Debian packages (scripts/build-deb.sh,
#           scripts/test-deb.sh)
#   vm      boot the packages in a Debian 12 guest (scripts/test-kiosk-vm.sh)
#   fuzz    clang with libFuzzer (scripts/fuzz.sh)
#   format  the formatting check (scripts/check-format.sh)
#   all     every one of them: what scripts/test.sh needs (the default)
set -euo pipefail

run=(
  # toolchain
  g++ make cmake ninja-build pkg-config
  # libraries of the two programs
  qt6-base-dev portaudio19-dev libmpg123-dev libasound2-dev libjack-jackd2-dev
  libxcb1-dev libxcb-randr0-dev libmosquitto-dev
  # lrelease for the translations the build makes, lupdate for their test
  qt6-l10n-tools
  # the captions' Arial-metric font
  fonts-liberation2
)
screen=(xvfb xauth)
test=(
  "${run[@]}" "${screen[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  # screenshots
  x11-apps
  # comma-decimal locale for the number tests
  locales
  # headless audio capture in the sound tests
  jackd2
  # the Wireshark dissector's tests
  tshark
  # the broker the status publishing tests start, and their certificates
  mosquitto openssl
  # the short soak's scripted taps
  xdotool
  # the panel benchmark's weak-PC mode watches the screen through X Damage
  libxcb-damage0-dev
)
deb=(
  "${run[@]}" "${screen[@]}"
  # dpkg-checkbuilddeps asks for build-essential itself
  build-essential debhelper dpkg-dev lintian
  # the kiosk's xinit, and systemd-analyze for its unit
  xinit systemd
)
vm=(
  # the guest's root and its disk image
  debootstrap e2fsprogs qemu-utils
  # the guest, and the test's driver that talks to it
  qemu-system-x86 python3
)
fuzz=(clang-14 libclang-rt-14-dev)
format=(clang-format-14)

[ $# -gt 0 ] || set -- all
wanted=()
for purpose in "$@"; do
  case "$purpose" in
    run) wanted+=("${run[@]}") ;;
    screen) wanted+=("${screen[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    deb) wanted+=("${deb[@]}") ;;
    vm) wanted+=("${vm[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    format) wanted+=("${format[@]}") ;;
    all) wanted+=("${test[@]}" "${deb[@]}" "${vm[@]}" "${fuzz[@]}" "${format[@]}") ;;
    *)
      echo "install-deps: unknown purpose '$purpose' (run, screen, test, deb, vm, fuzz, format, all)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: install them as root: sudo bash $0 $*" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # No questions on a minimal system: tshark's (non-root users may not
  # capture) and the keyboard layout that X's packages ask for.
  debconf-set-selections <<'SEL'
wireshark-common wireshark-common/install-setuid boolean false
keyboard-configuration keyboard-configuration/layoutcode string us
keyboard-configuration keyboard-configuration/modelcode string pc105
SEL
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

# A locale with a decimal comma, for the locale-independence tests.
case " ${wanted[*]} " in *" locales "*) ;; *) exit 0 ;; esac
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^nl_NL\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    sed -i 's/^# *\(nl_NL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^nl_NL.UTF-8 UTF-8' /etc/locale.gen || echo 'nl_NL.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null 2>&1 || echo "install-deps: could not generate nl_NL.UTF-8; its tests will skip" >&2
  fi
fi
