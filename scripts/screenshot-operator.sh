#!/usr/bin/env bash
# screenshot-operator.sh BUILDDIR [OUTDIR]: the pictures of the operator's
# guide (docs/operator.md), taken from the real panel on a virtual screen
# (Xvfb, 1024 x 768) beside tarnex-sim on loopback, tapped as an operator
# would (xdotool):
#   operator-panel.png     the main panel after a few taps, link up;
#   operator-gear.png      the gear strip "Tandwiel Frezen" open, tooth 2;
#   operator-diagnose.png  the diagnose window open over the panel.
# With PANEL_LANGUAGE=en|de and/or PANEL_CUE=shape ([Panel] Language and
# Cue in the panel's Tarnex.ini) only the main panel is taken, as
# operator-panel-LANGUAGE-CUE.png (operator-panel-de.png, ...-shape.png).
# OUTDIR defaults to the docs folder of this tree. Each picture is the
# screen's own memory (Xvfb -fbdir), cut around the panel, not a client's
# grab: xwd -root reads a window that lies inside another one through the
# lower window's colormap, and it comes out black. Needs Xvfb, xdotool,
# python3. Every datagram stays on 127.0.0.1: the panel reads the loopback
# Tarnex.ini written into its working folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
outdir=$(realpath -m "${2:-$here/docs}")
mkdir -p "$outdir"
work=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two UDP ports nobody holds just now, so that a second run (or another
# script on this machine) does not answer in our panel's place.
read -r sim_port panel_port < <(python3 - <<'PY'
import socket
socks = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))
PY
)

language=${PANEL_LANGUAGE:-}
cue=${PANEL_CUE:-}
variant=${language:+-$language}${cue:+-$cue}

cp "$here"/assets/* "$work"/
# The translation file as the build made it, found in the working folder.
[[ -z $language ]] || cp "$build"/translations/tarnex_"$language".qm "$work"/
# The calibration a machine carries (the simulator's 1 step per micrometre),
# so that the diagnose window shows factors rather than its boxes' names.
printf '1.0\n1.0\n1.0\n' >"$work/YDS-calibratie.txt"
cat >"$work/Tarnex.ini" <<EOF
[Link]
ControllerIP=127.0.0.1
AlternateIP=127.0.0.2
RemotePort=$sim_port
LocalPort=$panel_port
EOF
if [[ -n $variant ]]; then
  {
    echo '[Panel]'
    [[ -z $language ]] || echo "Language=$language"
    [[ -z $cue ]] || echo "Cue=$cue"
  } >>"$work/Tarnex.ini"
fi

# A display number no other server holds: Xvfb picks it and says which.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -fbdir "$work" 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
[[ $display != : ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

# The simulator's console stays open on a fifo, so that it keeps running;
# "start" there is the machine's start key.
mkfifo "$work/console"
"$build/sim/tarnex-sim" --port "$sim_port" --panel-port "$panel_port" <"$work/console" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/console"
# H: the pointer hidden, as the kiosk runs it.
(cd "$work" && exec env DISPLAY="$display" "$build/app/tarnex" H >"$work/panel.log" 2>&1) &
pids+=($!)

# The link is up once the panel logs the simulator's first status frame.
for _ in $(seq 150); do grep -q 'link up' "$work/panel.log" 2>/dev/null && break; sleep 0.1; done
grep -q 'link up' "$work/panel.log" || { echo "no link: $(cat "$work/panel.log")" >&2; exit 1; }
sleep 1

export DISPLAY=$display
# Screen points of the controls: the panel stands at 60, 0 (the controls
# inside the three groups 16 px lower and 10 px higher than their design
# place); the gear strip at 150, 662; the diagnose window at 100, 100.
tap() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
doubletap() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; sleep 0.5; }
key() {
  case $1 in
    0) tap 770 372 ;; 1) tap 730 292 ;; 2) tap 811 292 ;; 3) tap 892 292 ;;
    4) tap 730 212 ;; 5) tap 811 212 ;; 6) tap 892 212 ;; 7) tap 730 132 ;;
    8) tap 811 132 ;; 9) tap 892 132 ;; C) tap 973 132 ;; .) tap 892 372 ;;
  esac
}
entry() { key C; for ((i = 0; i < ${#1}; i++)); do key "${1:i:1}"; done; }
arrivals() { grep -c arrived "$work/sim.log" || true; }
# Waits until the simulator has reported one more arrival than before.
wait_arrival() {
  local before=$1
  for _ in $(seq 300); do (($(arrivals) > before)) && return 0; sleep 0.1; done
  echo "no arrival: $(tail -n 5 "$work/sim.log")" >&2
  exit 1
}

# The screen's memory (an XWD image, 32 bits a pixel, blue first), cut
# to LEFT TOP WIDTH HEIGHT, as a PNG.
shot() {
  python3 "$here/scripts/screen-png.py" "$work/Xvfb_screen0" "$1" "$2" "$3" "$4" "$5"
  echo "written: $1"
}

# --- The main panel: X moved 12.5 mm with "Rel", then Y chosen and 3.2
# typed, the Abs/Rel choice still open.
tap 957 551                                  # feed mode: Num (the keypad wakes up)
for _ in 1 2 3 4 5 6; do tap 856 517; done   # feed rate up to 500
tap 640 322                                  # coolant: Auto
tap 640 418                                  # flow: M
tap 847 675                                  # spindle speed II
tap 364 103                                  # X value box: X active
entry 12.5
tap 973 372                                  # Rel: target X + 12.5
n=$(arrivals)
echo start >&3                               # the machine's start key
wait_arrival "$n"
tap 364 218                                  # Y value box: Y active
entry 3.2
sleep 1
shot "$outdir/operator-panel$variant.png" 60 0 960 737
if [[ -n $variant ]]; then
  grep -q "screen: language ${language:-nl}.*, cue ${cue:-colour}" "$work/panel.log" ||
    { echo "the panel did not take [Panel]: $(grep 'screen:\|Panel/' "$work/panel.log")" >&2; exit 1; }
  exit 0
fi

# --- The gear strip: 24 teeth, one step to tooth 2 (R to 15 degrees).
entry 24
doubletap 364 563                            # R value box: the strip opens
n=$(arrivals)
tap 275 703                                  # ">": tooth 2, the move starts
wait_arrival "$n"
sleep 1
# Down to the screen's foot: the strip reaches 7 px below the panel.
shot "$outdir/operator-gear.png" 60 0 960 768

# --- The diagnose window, opened from the preview box.
tap 544 702                                  # the strip's "Exit"
doubletap 851 49                             # preview box: the diagnose window
sleep 1.5
shot "$outdir/operator-diagnose.png" 60 0 960 737
tap 760 190                                  # its "Terug" (600, 63 in the window)
echo "moves arrived: $(arrivals)"
