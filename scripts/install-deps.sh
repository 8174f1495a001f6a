#!/usr/bin/env bash
# Installs exactly the Debian packages the panel needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ make cmake ninja-build pkg-config
  # libraries
  qt6-base-dev portaudio19-dev libmpg123-dev libasound2-dev libjack-jackd2-dev
  libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless windows, screenshots, Arial-metric font
  xvfb xauth x11-apps fonts-liberation2
  # comma-decimal locale for the number tests
  locales
  # headless audio capture in the sound tests
  jackd2
  # the Wireshark dissector's tests
  tshark
  # status publishing to MQTT, and the broker its tests start
  libmosquitto-dev mosquitto
  # the Debian packages and their test (scripts/build-deb.sh, scripts/test-deb.sh):
  # packaging tools, the kiosk's xinit, systemd-analyze for its unit
  debhelper dpkg-dev lintian xinit systemd
  # the formatting check, and the fuzz targets (clang with libFuzzer)
  clang-format-14 clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: install them as root: sudo bash $0" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # tshark asks whether non-root users may capture: they may not.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale with a decimal comma, for the locale-independence tests.
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^nl_NL\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    sed -i 's/^# *\(nl_NL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^nl_NL.UTF-8 UTF-8' /etc/locale.gen || echo 'nl_NL.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null 2>&1 || echo "install-deps: could not generate nl_NL.UTF-8; its tests will skip" >&2
  fi
fi
