#!/usr/bin/env bash
# Builds what the panel benchmark needs and runs it: the real tarnex under
# Xvfb next to a bare-Qt baseline, about two minutes, loopback only.
#   bash bench/run-panel.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ -f "$build/build.ninja" ] || bash "$here/scripts/build.sh" "$build"
cmake --build "$build" --target tarnex bench_panel bench_baseline_panel >/dev/null
exec "$build/bench/panel/bench_panel" "$build/app/tarnex" \
  "$build/bench/panel/bench_baseline_panel" "$here/assets"
