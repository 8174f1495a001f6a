#!/usr/bin/env bash
# on-xvfb.sh COMMAND...: runs COMMAND on an X display of its own (Xvfb,
# 1280 x 800 x 24, or TARNEX_XVFB_SCREEN such as 1920x1080x24), which the
# server picks so that parallel tests never share one, and stops the
# server after.
set -euo pipefail
work=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 "${TARNEX_XVFB_SCREEN:-1280x800x24}" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb "$@"
