#!/usr/bin/env bash
# The safety monkey (bench/monkey/monkey.cpp): the real tarnex on its own
# Xvfb, tapped at random through the X server beside a controller double
# on loopback; every command frame checked against link/frame_causes.h.
#   bash bench/monkey/run-monkey.sh [SECONDS] [SEED|random] [BUILD_DIR]
# (default 3600 s, seed 1, build). A violation prints the inputs before it
# and the seed; the same seed gives the hands and the controller the same
# inputs again. Exits 1 on a violation or if the panel dies.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3600}
seed=${2:-1}
build=${3:-$here/build}
[ "$seed" = random ] && seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
[ -f "$build/build.ninja" ] || bash "$here/scripts/build.sh" "$build"
cmake --build "$build" --target tarnex tarnex_monkey >/dev/null
exec "$build/bench/monkey/tarnex_monkey" "$build/app/tarnex" "$here/assets" "$seconds" "$seed"
