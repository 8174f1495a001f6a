#!/usr/bin/env bash
# Why a command frame came late: traces one thread of the panel (its GUI
# thread: the process id) with the kernel's own tracer for SECONDS and
# prints how late its sleeps in poll() ended against the timeout it asked
# for, how long it waited to run once woken, and every gap over 60 ms
# between its sends with what the thread did in it. A gap whose poll
# timeout ended late, the CPU idle until then, is the machine's (a timer
# interrupt delivered late), not the panel's work; so is one in which the
# thread was on a CPU that took no timer interrupt for over 10 ms (with a
# task to run, the tick comes every 4 ms: the virtual CPU itself was held
# up). Needs root and tracefs;
# run it beside the soak:
#   bash bench/soak/run-soak.sh 3600 &
#   sudo bash bench/soak/trace-wakeups.sh "$(pgrep -x tarnex)" 3500
set -euo pipefail
tid=${1:?usage: trace-wakeups.sh TID SECONDS [OUT]}
seconds=${2:?usage: trace-wakeups.sh TID SECONDS [OUT]}
out=${3:-$(mktemp /tmp/trace-wakeups.XXXXXX)}
here=$(cd "$(dirname "$0")" && pwd)
t=/sys/kernel/tracing
[ -d "$t/events" ] || mount -t tracefs nodev "$t" 2>/dev/null || true
[ -d "$t/events" ] || t=/sys/kernel/debug/tracing
[ -d "$t/events" ] || { echo "trace-wakeups: no tracefs" >&2; exit 2; }

events=(sched/sched_switch sched/sched_wakeup syscalls/sys_enter_sendmsg
  syscalls/sys_enter_poll syscalls/sys_exit_poll irq_vectors/local_timer_entry)
reset() {
  echo 0 >"$t/tracing_on"
  for e in "${events[@]}"; do
    echo 0 >"$t/events/$e/enable"
    echo 0 >"$t/events/$e/filter"
  done
  echo 1408 >"$t/buffer_size_kb"
}
trap reset EXIT
echo 0 >"$t/tracing_on"
echo >"$t/trace"
# About 2 MB a minute for the panel at 20 frames a second, and up to
# 250 timer interrupts a second on each CPU: 40 KB a second of room on
# each, 64 MB at least. A full buffer drops what comes after.
kb=$((seconds * 40))
[ "$kb" -ge 65536 ] || kb=65536
echo "$kb" >"$t/buffer_size_kb"
echo 0 >"$t/options/overwrite"
echo "prev_pid == $tid || next_pid == $tid" >"$t/events/sched/sched_switch/filter"
echo "pid == $tid" >"$t/events/sched/sched_wakeup/filter"
for e in sys_enter_sendmsg sys_enter_poll sys_exit_poll; do
  echo "common_pid == $tid" >"$t/events/syscalls/$e/filter"
done
for e in "${events[@]}"; do echo 1 >"$t/events/$e/enable"; done
echo 1 >"$t/tracing_on"
sleep "$seconds"
echo 0 >"$t/tracing_on"
cat "$t/trace" >"$out"
# Without overwriting, a full buffer counts what it lost as dropped.
if grep -Eq '^(overrun|dropped events): [1-9]' "$t"/per_cpu/cpu*/stats; then
  echo "trace-wakeups: the trace buffer ran over; figures are incomplete" >&2
fi
echo "(trace in $out)"
python3 "$here/wakeups.py" "$out" "$tid"
