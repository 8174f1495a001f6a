#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test twice: once as built (then a four-minute soak of the panel and two
# minutes of the safety monkey), once
# under AddressSanitizer + UndefinedBehaviorSanitizer; then builds and
# checks the Debian packages, boots them in a Debian 12 guest, and runs
# each fuzz target for a short while.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/check-format.sh"

bash "$here/scripts/build.sh" "$here/build"
(cd "$here/build" && ctest --output-on-failure --timeout 300 -j2)
# Four minutes of the soak: prints its figures, fails only if the panel dies
# or stops sending command frames.
bash "$here/bench/soak/run-soak.sh" 240 "$here/build"
# The safety monkey, a minute with the fixed seed and a minute with a new
# one (it prints it): fails on any command-frame change without its cause.
bash "$here/bench/monkey/run-monkey.sh" 60 1 "$here/build"
bash "$here/bench/monkey/run-monkey.sh" 60 random "$here/build"

bash "$here/scripts/build.sh" "$here/build-san" -DTARNEX_SANITIZE=ON
(cd "$here/build-san" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --timeout 600 -j2)

# The Debian packages, built and checked without installing them.
if command -v dpkg-buildpackage >/dev/null && command -v lintian >/dev/null; then
  bash "$here/scripts/test-deb.sh"
  # The same packages booted on a Debian 12 guest (root: debootstrap, mounts).
  if [ "$(id -u)" -eq 0 ]; then
    bash "$here/scripts/test-kiosk-vm.sh" "$here/build-deb"
  else
    echo "test: the kiosk boot test needs root; skipped (sudo bash scripts/test-kiosk-vm.sh)"
  fi
fi

bash "$here/scripts/fuzz.sh" 20
