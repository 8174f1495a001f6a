#!/usr/bin/env bash
# What the panel's own work costs the command tick: samples the GUI thread
# (the process id) at 2 kHz with perf, together with its sends, for SECONDS,
# and prints per command frame the panel's CPU from 2 ms before the frame
# fell due until it was sent, and the redraw CPU in the 12 ms before it fell
# due (a redraw there can hold the tick up); the worst frames with what the
# thread did. Needs root and perf (linux-perf). Beside the hostile floods:
#   bash bench/run-hostile.sh 20 &
#   sudo bash bench/soak/tick-work.sh "$(pgrep -x tarnex)" 100
set -euo pipefail
tid=${1:?usage: tick-work.sh TID SECONDS [OUT]}
seconds=${2:?usage: tick-work.sh TID SECONDS [OUT]}
out=${3:-$(mktemp -d /tmp/tick-work.XXXXXX)}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
perf record -q -F 2000 -e cpu-clock -e syscalls:sys_enter_sendmsg -g --call-graph dwarf,8192 \
  -t "$tid" -o "$out/perf.data" -- sleep "$seconds" >/dev/null 2>&1
perf script -i "$out/perf.data" -F tid,time,event,ip,sym 2>/dev/null >"$out/perf.txt"
echo "(samples in $out)"
python3 "$here/tick_work.py" "$out/perf.txt" "$tid"
