#!/usr/bin/env bash
# The touch soak on a booted kiosk: the boot test's guest (Debian 12 under
# QEMU, no network) with its uinput touch screen, the panel from the
# packages, the simulator moving Z; first QUIET seconds without a finger
# (the command frames' gaps to compare with), then SECONDS of random taps
# from the host through the guest's probe. Each tap on the coolant mode key,
# the feed arrows or the error line must move its field of the command
# frame by one step after its lift, every other tap nothing; prints the taps
# sent, counted, lost, doubled and late and the command frames' gaps
# (reported, never judged). Fails only on a tap lost or doubled or a change
# without a tap.
# Needs root, as the boot test does.
#   sudo bash bench/soak/touch-soak-vm.sh [SECONDS] [QUIET] [DEBDIR] [SEED]
#   (default 600 s of taps after 120 s without; DEBDIR as test-kiosk-vm.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
export TARNEX_VM_SOAK=${1:-600} TARNEX_VM_SOAK_QUIET=${2:-120}
export TARNEX_VM_PHASES="boot,install,kiosk up without controller,controller,touch screen,touch soak"
[ -z "${4:-}" ] || export TARNEX_VM_SOAK_SEED=$4
exec bash "$here/scripts/test-kiosk-vm.sh" ${3:+"$3"}
