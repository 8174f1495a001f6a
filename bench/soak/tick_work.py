#!/usr/bin/env python3
"""The panel's own work around each command frame (tick-work.sh).

    tick_work.py PERF_SCRIPT_TEXT TID

The frames fall due on a 50 ms grid; its phase is the earliest of the
neighbouring sends (a late send is late against it). For each frame: the
thread's CPU from 2 ms before it fell due until it was sent (work that
delayed it), and the CPU of redraws in the 12 ms before it fell due.
"""
import bisect
import collections
import re
import sys

SKIP = ("QCoreApplication", "QEventLoop", "notify", "g_main", "[unknown]", "libc", "_start",
        "QObject::event", "activateTimers", "QEventDispatcher")


def read(path):
    events, cur = [], None
    with open(path, errors="replace") as f:
        for line in f:
            if not line.startswith("\t") and line.strip():
                m = re.match(r"\s*(\d+)\s+([\d.]+):\s+(\S+):", line)
                cur = [int(m.group(1)), float(m.group(2)), m.group(3), []] if m else None
                if cur:
                    events.append(cur)
            elif line.strip() and cur is not None:
                parts = line.split(None, 1)
                cur[3].append(parts[1].strip() if len(parts) > 1 else "?")
    return events


def main(path, tid):
    ev = sorted((e for e in read(path) if e[0] == tid), key=lambda e: e[1])
    sends = [e[1] for e in ev if "sendmsg" in e[2] and any("TimerSendMessageTimer" in f for f in e[3])]
    if len(sends) < 2:
        sys.exit("tick_work: fewer than two command frames in the samples")
    samples = [e for e in ev if e[2] == "cpu-clock"]
    cpu = [e[1] for e in samples]
    redraw = [e[1] for e in samples if any("redrawAll" in f for f in e[3])]
    idx = [round((t - sends[0]) / 0.05) for t in sends]
    phase = [t - 0.05 * k for t, k in zip(sends, idx)]
    rows = []
    for i, s in enumerate(sends):
        due = min(phase[max(0, i - 10):i + 11]) + 0.05 * idx[i]
        before = bisect.bisect_right(cpu, s) - bisect.bisect_left(cpu, due - 0.002)
        near = bisect.bisect_right(redraw, due) - bisect.bisect_left(redraw, due - 0.012)
        rows.append((before * 0.5, near * 0.5, (s - due) * 1e3, due, s))
    print("%d command frames, samples of 0.5 ms" % len(rows))
    print("panel CPU from 2 ms before due to the send: largest %.1f ms; frames with 2 ms or more: %d"
          % (max(r[0] for r in rows), sum(1 for r in rows if r[0] >= 2)))
    print("redraw CPU in the 12 ms before due: largest %.1f ms; frames with any: %d"
          % (max(r[1] for r in rows), sum(1 for r in rows if r[1] > 0)))
    print("send after due: largest %.1f ms" % max(r[2] for r in rows))
    for work, _, late, due, s in sorted(rows, reverse=True)[:3]:
        if work < 1:
            break
        c = collections.Counter()
        for e in samples[bisect.bisect_left(cpu, due - 0.002):bisect.bisect_right(cpu, s)]:
            c[" <- ".join([f for f in e[3] if not any(k in f for k in SKIP)][:4])[:160]] += 1
        print("  frame %.1f ms late, %.1f ms of panel CPU before it:" % (late, work))
        for what, n in c.most_common(3):
            print("    %2d  %s" % (n, what))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
