#!/usr/bin/env bash
# screenshot-screen.sh BUILDDIR [SCREEN] [SCALE] [OUT.png]: the whole of a
# virtual screen (Xvfb, default 1920x1080) with the panel on it as
# [Screen] Scale=SCALE (default fit) places it, beside tarnex-sim on
# loopback: the picture of the technician's guide (docs/panel-pc.md). The
# picture is the screen's own memory (Xvfb -fbdir). Every datagram stays on
# 127.0.0.1: the panel reads the loopback Tarnex.ini of its working folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
screen=${2:-1920x1080}
scale=${3:-fit}
out=$(realpath -m "${4:-$here/docs/panel-pc-screen-$screen.png}")
work=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

read -r sim_port panel_port < <(python3 - <<'PY'
import socket
socks = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))
PY
)
cp "$here"/assets/* "$work"/
cat >"$work/Tarnex.ini" <<INI
[Link]
ControllerIP=127.0.0.1
AlternateIP=127.0.0.2
RemotePort=$sim_port
LocalPort=$panel_port

[Screen]
Scale=$scale
INI

Xvfb -displayfd 5 -screen 0 "${screen}x24" -nolisten tcp -fbdir "$work" 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
[[ $display != : ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

mkfifo "$work/console"
"$build/sim/tarnex-sim" --port "$sim_port" --panel-port "$panel_port" <"$work/console" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/console"
(cd "$work" && exec env DISPLAY="$display" "$build/app/tarnex" H >"$work/panel.log" 2>&1) &
pids+=($!)
for _ in $(seq 150); do grep -q 'link up' "$work/panel.log" 2>/dev/null && break; sleep 0.1; done
grep -q 'link up' "$work/panel.log" || { echo "no link: $(cat "$work/panel.log")" >&2; exit 1; }
sleep 1
grep 'screen: scale' "$work/panel.log" | sed 's/^.*tarnex: //'
python3 "$here/scripts/screen-png.py" "$work/Xvfb_screen0" "$out" 0 0 "${screen%x*}" "${screen#*x}"
echo "written: $out"
