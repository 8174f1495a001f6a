#!/usr/bin/env bash
# screenshot-patterns.sh BUILDDIR OUT.png: the panel on a virtual screen
# (Xvfb, 1024 x 768), pointed at tarnex-sim on loopback by its Tarnex.ini,
# tapped through a hole circle as an operator would (xdotool), and the
# panel with the open strip written to OUT.png. Needs Xvfb, xdotool, xwd.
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
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
[[ $display != : ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

# The simulator's console stays open on a fifo, so that it keeps running.
mkfifo "$work/console"
"$build/sim/tarnex-sim" --port 18888 --panel-port 19999 <"$work/console" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/console"
(cd "$work" && DISPLAY=$display "$build/app/tarnex" >"$work/panel.log" 2>&1) &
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

# Each window on its own (a root grab misses the strip under Xvfb here),
# bottom first, onto the panel's 960 x 737 at its place on the screen.
for name in "Besturing Kelvard" Gatencirkel; do
  xwd -silent -display "$display" -id "$(xdotool search --name "^$name\$" | head -n1)" \
    >"$work/$name.xwd"
done
python3 - "$out" "$work/Besturing Kelvard.xwd" "$work/Gatencirkel.xwd" <<'PY'
# XWD (ZPixmap, LSB first, 24-bit colour) to PNG.
import struct, sys, zlib
left, top, width, height = 60, 0, 960, 737
canvas = [bytearray(width * 3) for _ in range(height)]
for path in sys.argv[2:]:
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, depth, order, line, ncolors = h[0], h[3], h[7], h[12], h[19]
    assert depth == 24 and order == 0, h
    step, w, ht, wx, wy = h[11] // 8, h[20], h[21], h[22] - left, h[23] - top
    pixels = data[header_size + ncolors * 12:]
    for y in range(max(0, -wy), min(ht, height - wy)):
        row = pixels[y * line:(y + 1) * line]
        for x in range(max(0, -wx), min(w, width - wx)):
            b, g, r = row[x * step:x * step + 3]
            canvas[wy + y][(wx + x) * 3:(wx + x) * 3 + 3] = bytes((r, g, b))
raw = b"".join(b"\0" + bytes(row) for row in canvas)
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
grep -c arrived "$work/sim.log" | sed 's/^/moves arrived: /'
echo "written: $out"
