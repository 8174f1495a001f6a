#!/usr/bin/env bash
# The command cadence under floods of random datagrams (0..65507 bytes,
# unthrottled) from the controller's address 127.0.0.1, a stranger's
# 127.0.0.3, or both, at nice 19 and at normal priority; the panel on Qt's
# offscreen platform with a loopback Tarnex.ini. Then, under Xvfb, CPU with
# all six axes moving at 20 Hz beside a plain Qt readout and a program that
# shows nothing. Loopback only.
#   bash bench/run-hostile.sh [SECONDS_PER_FLOOD] [BUILD_DIR]   (default 30, build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$here/build}
[ -f "$build/build.ninja" ] || bash "$here/scripts/build.sh" "$build"
cmake --build "$build" --target tarnex bench_panel bench_baseline_panel >/dev/null
"$build/bench/panel/bench_panel" hostile "$build/app/tarnex" "$here/assets" "$seconds"
exec "$build/bench/panel/bench_panel" moving "$build/app/tarnex" \
  "$build/bench/panel/bench_baseline_panel" "$here/assets"
