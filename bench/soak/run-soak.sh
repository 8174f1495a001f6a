#!/usr/bin/env bash
# The soak: the real tarnex under its own Xvfb with a loopback Tarnex.ini,
# a controller peer on 127.0.0.1 moving all six axes at 20 Hz, and a tap
# every second through xdotool (digits, entry keys, axis selection). Prints
# per window (ten minutes; one minute in a run under 20 minutes) the largest
# command-frame gap, the gaps over 60 ms, CPU and resident memory, then the
# memory's slope. Exits 1 only if the panel died or stopped sending.
#   bash bench/soak/run-soak.sh [SECONDS] [BUILD_DIR]   (default 3600, build)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3600}
build=${2:-$here/build}
[ -f "$build/build.ninja" ] || bash "$here/scripts/build.sh" "$build"
cmake --build "$build" --target tarnex bench_panel >/dev/null
exec "$build/bench/panel/bench_panel" soak "$build/app/tarnex" "$here/assets" "$seconds"
