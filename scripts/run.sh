#!/usr/bin/env bash
# Runs the panel against the controller simulator on loopback: checks the
# packages it needs (installing missing ones needs root, nothing else
# does), builds tarnex and tarnex-sim only, prepares the working folder run/
# (loopback Tarnex.ini, pictures, sounds), starts tarnex-sim in the
# background and the panel in run/, and stops the simulator when the panel
# ends. Arguments go to the panel (tarnex [H [ZeroAll]]).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

echo "run.sh: checking the Debian packages the panel needs"
bash "$here/scripts/install-deps.sh"
echo "run.sh: configuring build/"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "run.sh: building tarnex and tarnex-sim in build/ (the first time takes a few minutes)"
cmake --build "$here/build" --parallel "$(nproc)" --target tarnex tarnex-sim

# Checked after the install, so that the headless way shown here works.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
run.sh: there is no display here (DISPLAY and WAYLAND_DISPLAY are not set),
so the panel has nowhere to show its window. Run it on a virtual screen:
  xvfb-run -a bash scripts/run.sh
or with Qt's offscreen platform (runs, but shows nothing):
  QT_QPA_PLATFORM=offscreen bash scripts/run.sh
MSG
  exit 1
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

sim="$here/build/sim/tarnex-sim"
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

panel="$here/build/app/tarnex"
echo "run.sh: starting the panel in $run (double-tap the clock to end it)."
status=0
(cd "$run" && "$panel" "$@") || status=$?
exit "$status"
