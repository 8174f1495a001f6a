#!/usr/bin/env bash
# screenshot-patterns.sh BUILDDIR OUT.png: the panel on a virtual screen
# (Xvfb, 1024 x 768), pointed at tarnex-sim on loopback by its Tarnex.ini,
# tapped through a hole circle as an operator would (xdotool), and the
# panel's part of the screen, with the open strip, written to OUT.png. The
# picture is the screen's own memory (Xvfb -fbdir), not a client's grab:
# xwd -root puts a screen with more than one colormap together window by
# window, and takes a window that lies wholly inside another of the same
# colormap for part of it, so the strip came out black. Needs Xvfb, xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(realpath -m "$2")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cp "$here"/assets/* "$work"/
cat >"$work/Tarnex.ini" <<EOF
[Link]
ControllerIP=127.0.0.1
AlternateIP=127.0.0.2
RemotePort=18888
LocalPort=19999
EOF

# A display number no other server holds: Xvfb picks it and says which.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -fbdir "$work" 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
[[ $display != : ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

# The simulator's console stays open on a fifo, so that it keeps running.
mkfifo "$work/console"
"$build/sim/tarnex-sim" --port 18888 --panel-port 19999 <"$work/console" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/console"
# H: the pointer hidden, as the kiosk runs it.
(cd "$work" && DISPLAY=$display "$build/app/tarnex" H >"$work/panel.log" 2>&1) &
pids+=($!)
sleep 3

export DISPLAY=$display
# Screen points of the controls: the panel stands at 60, 0; the hole
# circle at 592, 492.
tap() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
doubletap() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; sleep 0.5; }
key() {
  case $1 in
    0) tap 770 372 ;; 1) tap 730 292 ;; 2) tap 811 292 ;; 3) tap 892 292 ;;
    4) tap 730 212 ;; 5) tap 811 212 ;; 6) tap 892 212 ;; 7) tap 730 132 ;;
    8) tap 811 132 ;; 9) tap 892 132 ;; C) tap 973 132 ;;
  esac
}
entry() { key C; for ((i = 0; i < ${#1}; i++)); do key "${1:i:1}"; done; }

tap 957 551                                  # feed mode: Num
for _ in 1 2 3 4 5 6; do tap 856 517; done   # feed 500 mm/min
entry 6
doubletap 364 103                            # X value box: a circle of 6 holes
entry 50 && tap 646 534                       # diameter 50
entry 30 && tap 964 534                       # hole 1 at 30 degrees
tap 766 694                                  # X to hole 1
sleep 5
tap 766 694                                  # Y to hole 1
sleep 17
tap 766 694                                  # X to hole 2
sleep 5

# The panel's 960 x 737 at its place on the screen, from the screen's memory.
python3 "$here/scripts/screen-png.py" "$work/Xvfb_screen0" "$out" 60 0 960 737
grep -c arrived "$work/sim.log" | sed 's/^/moves arrived: /'
echo "written: $out"
