#!/usr/bin/env python3
"""What a thread's kernel trace (trace-wakeups.sh) says about its late sends.

    wakeups.py TRACE TID

Prints how late its poll() timeouts ended, how long it waited to run once
woken, and for every gap over 60 ms between two sends whose it was and the
thread's own events in the gap:
  machine, timer late   the thread slept in poll() with the right timeout
                        and woke more than 5 ms after it;
  machine, CPU held     while the thread ran or waited to run, its CPU took
                        no timer interrupt for over 10 ms (the tick comes
                        every 4 ms to a CPU with work: the virtual CPU was
                        not running);
  panel                 neither: the thread was busy when the tick fell due.
"""
import bisect
import itertools
import re
import sys

LINE = re.compile(r"^\s*(.+?)-(\d+)\s+\[(\d+)\]\s+\S+\s+([\d.]+):\s+(\w+):?\s*(.*)$")
TIMEOUT = re.compile(r"timeout_msecs: (0x[0-9a-f]+|\d+)")


def quantiles(values):
    v = sorted(values)
    if not v:
        return "none"
    n = len(v)
    return "median %.2f, 99th %.2f, largest %.2f" % (v[n // 2], v[int(n * 0.99)], v[-1])


def asked_ms(rest):
    """The timeout a poll() entry asked for, in ms; None for none or forever."""
    m = TIMEOUT.search(rest)
    t = int(m.group(1), 0) if m else -1
    return t if 0 < t < 100000 else None


def classify(events, start, tid, a, b):
    """Whose the gap between the sends at a and b is, and why; events[start]
    is the first event at a."""
    state, seen = "running", a
    cpu = next((e[1] for e in itertools.islice(events, start, None) if e[3] == tid), None)
    silence, asked, late = 0.0, None, 0.0
    for ts, c, _, pid, name, rest in itertools.islice(events, start, None):
        if ts > b:
            break
        if state != "asleep" and cpu is not None and c == cpu:
            silence = max(silence, ts - seen)
        if c == cpu:
            seen = ts
        if name == "sched_switch" and ("prev_pid=%d " % tid) in rest:
            state = "asleep" if "prev_state=S" in rest or "prev_state=D" in rest else "runnable"
        elif name == "sched_switch" and ("next_pid=%d " % tid) in rest:
            state, cpu, seen = "running", c, ts
        elif name == "sched_wakeup" and ("pid=%d " % tid) in rest:
            m = re.search(r"target_cpu=(\d+)", rest)
            state = "runnable"
            if m and int(m.group(1)) != cpu:
                cpu, seen = int(m.group(1)), ts
        elif name == "sys_poll" and pid == tid and rest.startswith("("):
            t = asked_ms(rest)
            asked = (ts, t) if t else None
        elif name == "sys_poll" and pid == tid:
            # Whatever ended it: a datagram may wake it once its timeout was missed.
            if asked:
                late = max(late, (ts - asked[0]) * 1e3 - asked[1])
            asked = None
    if late > 5:
        return "machine, timer late", "poll() ended %.1f ms after its timeout" % late
    if silence * 1e3 > 10:
        return "machine, CPU held", "no timer interrupt on its CPU for %.1f ms" % (silence * 1e3)
    return "panel", "busy when the tick fell due"


def main(path, tid):
    events = []
    with open(path, errors="replace") as f:
        for line in f:
            m = LINE.match(line)
            if m:
                comm, pid, cpu, ts, name, rest = m.groups()
                events.append((float(ts), int(cpu), comm, int(pid), name, rest))
    events.sort(key=lambda e: e[0])
    me = str(tid)
    sends = [e[0] for e in events if e[3] == tid and e[4] == "sys_sendmsg"]
    if len(sends) < 2:
        print("fewer than two sends of %s in the trace" % me)
        return 1
    print("%.0f s traced, %d sends" % (sends[-1] - sends[0], len(sends)))

    # A poll() that ended by its timeout: how much later than asked.
    late, asked = [], None
    woken, wait = None, []
    for ts, _, _, pid, name, rest in events:
        # Entry "sys_poll(... timeout_msecs: N)", exit "sys_poll -> RET".
        if name == "sys_poll" and pid == tid and rest.startswith("("):
            t = asked_ms(rest)
            asked = (ts, t) if t else None
        elif name == "sys_poll" and pid == tid:
            if asked and rest.strip().endswith("0x0"):
                late.append((ts - asked[0]) * 1e3 - asked[1])
            asked = None
        elif name == "sched_wakeup" and ("pid=%s " % me) in rest:
            woken = ts
        elif name == "sched_switch" and ("next_pid=%s " % me) in rest and woken is not None:
            wait.append((ts - woken) * 1e3)
            woken = None
    print("poll timeouts: %d; ended later than asked (ms): %s" % (len(late), quantiles(late)))
    for limit in (2, 5, 10):
        print("  more than %d ms late: %d" % (limit, sum(1 for x in late if x > limit)))
    print("woken to running (ms): %s" % quantiles(wait))

    gaps = [(a, b) for a, b in zip(sends, sends[1:]) if b - a > 0.060]
    print("gaps over 60 ms between sends: %d" % len(gaps))
    kinds = {}
    times = [e[0] for e in events]
    for a, b in gaps:
        start = bisect.bisect_left(times, a)
        kind, why = classify(events, start, tid, a, b)
        kinds[kind] = kinds.get(kind, 0) + 1
        print("\ngap of %.1f ms at %.3f s: %s (%s)" % ((b - a) * 1e3, a, kind, why))
        for ts, cpu, comm, pid, name, rest in itertools.islice(events, start, None):
            if name == "local_timer_entry":
                continue
            if ts > b:
                break
            print("  +%8.3f ms cpu%d %s-%d %s %s" % ((ts - a) * 1e3, cpu, comm, pid, name, rest[:110]))
    print("\nthe gaps: " + (", ".join("%s %d" % k for k in sorted(kinds.items())) or "none"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2])))
