#!/usr/bin/env bash
# Runs the panel against the controller simulator on loopback: checks the
# packages it needs (installing missing ones needs root, nothing else
# does), builds tarnex and tarnex-sim only, prepares the working folder run/
# (loopback Tarnex.ini, pictures, sounds), starts tarnex-sim in the
# background and the panel in run/, and stops the simulator when the panel
# ends. Arguments go to the panel (tarnex [H [ZeroAll]]).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Without a screen the panel runs on a virtual one (Xvfb): nothing shows,
# but the panel, the simulator and its console work as on a screen.
headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  headless=1
fi

echo "run.sh: checking the Debian packages the two programs need"
if [ "$headless" = 1 ]; then
  bash "$here/scripts/install-deps.sh" run screen
else
  bash "$here/scripts/install-deps.sh" run
fi
# Only the programs: the tests' build (scripts/test.sh) lives in build/.
echo "run.sh: configuring build-run/"
cmake -S "$here" -B "$here/build-run" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
echo "run.sh: building tarnex and tarnex-sim in build-run/ (the first time takes a few minutes)"
cmake --build "$here/build-run" --parallel "$(nproc)" --target tarnex tarnex-sim

if [ "$headless" = 1 ]; then
  echo "run.sh: no display here (DISPLAY and WAYLAND_DISPLAY are not set): the panel runs" \
    "on a virtual screen (Xvfb) and shows nothing; the simulator's console works as usual."
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$here/scripts/run.sh" "$@"
fi

run="$here/run"
mkdir -p "$run"
# Loopback only: never the controller addresses of the machine LAN.
cat >"$run/Tarnex.ini" <<'INI'
[Link]
ControllerIP=127.0.0.1
AlternateIP=127.0.0.2
RemotePort=8888
LocalPort=9999
INI
shopt -s nullglob
for f in "$here"/assets/*.bmp "$here"/assets/*.mp3; do cp -f "$f" "$run/"; done
shopt -u nullglob

sim="$here/build-run/sim/tarnex-sim"
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT INT TERM
if [ -x "$sim" ]; then
  # The terminal stays the simulator's input: type "silent", "resume",
  # "error 3", "start", "spindle on" ... ("help" lists them).
  "$sim" --listen 127.0.0.1 --port 8888 --panel 127.0.0.1 --panel-port 9999 <&0 &
  sim_pid=$!
  echo "run.sh: tarnex-sim runs (pid $sim_pid); type its commands here, \"help\" lists them."
else
  echo "run.sh: no simulator at $sim; the panel will report the missing link." >&2
fi

panel="$here/build-run/app/tarnex"
echo "run.sh: starting the panel in $run (double-tap the clock to end it)."
status=0
(cd "$run" && "$panel" "$@") || status=$?
exit "$status"
