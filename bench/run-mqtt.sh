#!/usr/bin/env bash
# Builds what the MQTT cadence benchmark needs and runs it: the real tarnex
# (offscreen) against Mosquitto on loopback, plain, TLS and vanishing, about
# three minutes. Needs mosquitto and openssl.
#   bash bench/run-mqtt.sh [BUILD_DIR] [SECONDS]      (default: build, 25)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ -f "$build/build.ninja" ] || bash "$here/scripts/build.sh" "$build"
cmake --build "$build" --target tarnex bench_mqtt_cadence >/dev/null
exec "$build/bench/mqtt/bench_mqtt_cadence" "$build/app/tarnex" "${2:-25}"
