#!/usr/bin/env bash
# Synthesizes the panel's two sounds and encodes them as MP3 into assets/.
# Run once by hand; the results are committed. Needs sox and lame.
# lame (not sox's own MP3 writer) is used because it writes the gapless
# header, so the 40 ms click decodes as 40 ms and not 78 ms.
# tests/sound derives its expected lengths from the parameters below.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/assets}
mkdir -p "$out"

rate=44100

# Click: 40 ms of two high partials with a straight decay to zero.
click_seconds=0.040
sox -V1 -n -r "$rate" -c 1 -b 16 -t wav - \
  synth "$click_seconds" sine 2200 synth "$click_seconds" sine mix 5400 \
  fade t 0 "$click_seconds" "$click_seconds" norm -3 |
  lame --silent -b 64 -m m - "$out/click.mp3"

# Ding: 0.45 s bell, a fundamental and an inharmonic partial (2.76x) that
# ring out together.
ding_seconds=0.45
sox -V1 -n -r "$rate" -c 1 -b 16 -t wav - \
  synth "$ding_seconds" sine 1046.5 synth "$ding_seconds" sine mix 2889 \
  fade p 0 "$ding_seconds" 0.44 norm -3 |
  lame --silent -b 64 -m m - "$out/ding.mp3"

echo "make-sounds: wrote $out/click.mp3 and $out/ding.mp3"
