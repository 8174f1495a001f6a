#!/usr/bin/env python3
"""The boot test's checks, run from outside the guest (scripts/test-kiosk-vm.sh).

Three ways in: the probe on the guest's second serial port runs shell
commands (scripts/kiosk-vm/probe); through it, fingers on the guest's touch
screen (scripts/kiosk-vm/touch) tap the panel, and the frame capture
(scripts/kiosk-vm/frames) tells what the simulator received; QMP gives
screendumps and an absolute pointer (the USB tablet), the mouse the touch
checks compare with. Waits poll every 3 s or more with generous limits,
since a TCG guest on a busy machine is slow; every phase prints its time.
"""
import argparse
import base64
import gzip
import json
import os
import random
import re
import socket
import sys
import threading
import time

POLL = 3.0
# Places in the main window (its own coordinates; the window's place on the
# screen is found in each screendump): the six value boxes, the clock, the
# feed mode key (its group's children sit 10 px higher), Save and digit 1.
VALUE_BOXES = [(78, y, 452, 110) for y in (48, 163, 278, 393, 508, 624)]
CLOCK = (741 + 104, 415 + 36)
FEED_MODE = (532 + 2 + 313 + 50, 480 + 16 + 11 - 10 + 54)
SAVE = (545 + 36, 176 + 36)
DIGIT_1 = (634 + 36, 256 + 36)
DIGIT_4 = (634 + 36, 176 + 36)
CLEAR = (877 + 36, 96 + 36)
X_BOX = (78 + 226, 48 + 55)
# The hole circle, in the main window's coordinates, and its Exit key.
HOLE_CIRCLE = (532, 492, 428, 245)
HOLE_CIRCLE_EXIT = (532 + 348 + 37, 492 + 165 + 37)
# For the touch checks: the centres of more controls, and two places that
# are no control (the gap between the value boxes and the coolant keys, and
# the screen's black beside the panel, left of it).
KOEL_MODE, KOEL_FLOW = (580, 322), (580, 418)
FEED_UP, FEED_DOWN = (796, 517), (795, 585)
ERROR_LINE, PREVIEW = (317, 24), (791, 49)
LETTER = {a: (41, y) for a, y in zip("XYZDRS", (103, 218, 333, 448, 563, 679))}
BOX = {a: (304, y) for a, y in zip("XYZDRS", (103, 218, 333, 448, 563, 679))}
FEED_BOX = (644, 555)
KEY = {"0": (710, 372), "1": (670, 292), "2": (751, 292), "3": (832, 292), "4": (670, 212),
       "5": (751, 212), "6": (832, 212), "7": (670, 132), "8": (751, 132), "9": (832, 132),
       ".": (832, 372), "C": (913, 132), "-": (913, 212), "Abs": (913, 291)}
PANEL_GAP = (537, 322)
BESIDE_PANEL = (-30, 400)
# The gear strip's keys (the strip at 150, 662 on the screen), in the main
# window's coordinates.
STRIP_NEXT_TOOTH, STRIP_EXIT = (90 + 88 + 37, 662 + 4 + 37), (90 + 369 + 25, 662 + 13 + 27)
HOLE_NEXT, HOLE_STEP = (532 + 88 + 37, 492 + 85 + 37), (532 + 5 + 169, 492 + 165 + 37)
AXIS_NUMBER = {a: i + 1 for i, a in enumerate("XYZDRS")}
FEED_RATES = [5, 10, 20, 50, 100, 200, 500]  # mm/min, as X and Z send them
LIME, RED, STALE = (0x00, 0xFF, 0x00), (0xFF, 0x00, 0x00), (0x70, 0x70, 0x70)
PANEL_BLUE = (0x00, 0x80, 0xFF)
UNIT = "tarnex-kiosk"


class Failed(Exception):
    pass


def log(text):
    print(f"test-kiosk-vm: {text}", flush=True)


class Probe:
    """Shell commands in the guest over the second serial port."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buf = b""
        self.next_id = 1

    def connect(self, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(self.path)
                return
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise Failed("QEMU's probe socket did not appear")
                time.sleep(1)

    def _send(self, script):
        ident = str(self.next_id)
        self.next_id += 1
        line = f"{ident} {base64.b64encode(script.encode()).decode()}\n"
        self.sock.sendall(line.encode())
        return ident

    def _answer(self, ident, deadline):
        while True:
            for raw in self.buf.split(b"\n")[:-1]:
                parts = raw.decode(errors="replace").strip().split(" ")
                if len(parts) >= 3 and parts[0] == "@@OUT" and parts[1] == ident:
                    out = base64.b64decode(parts[3]) if len(parts) > 3 else b""
                    self.buf = self.buf[self.buf.index(raw) + len(raw) + 1:]
                    return int(parts[2]), out.decode(errors="replace")
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            self.sock.settimeout(min(remaining, POLL))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise Failed("the probe's serial line closed (guest gone?)")
            self.buf += chunk

    def wait_up(self, limit):
        # Bytes sent before the probe runs are lost: ask again until it answers.
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ident = self._send("echo up")
            answer = self._answer(ident, min(deadline, time.monotonic() + 5))
            if answer and answer[1].strip() == "up":
                self.buf = b""
                return
        raise Failed(f"the guest's probe did not answer in {limit} s")

    def run(self, script, limit=300, check=True):
        ident = self._send(script)
        answer = self._answer(ident, time.monotonic() + limit)
        if answer is None:
            raise Failed(f"no answer in {limit} s to: {script}")
        status, out = answer
        if check and status != 0:
            raise Failed(f"exit {status} from: {script}\n{out}")
        return status, out

    def out(self, script, limit=300):
        return self.run(script, limit)[1]


class Qmp:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.file = self.sock.makefile("rwb")
        self._read()  # greeting
        self.command("qmp_capabilities")

    def _read(self):
        while True:
            line = self.file.readline()
            if not line:
                raise Failed("QMP closed")
            msg = json.loads(line)
            if "event" not in msg:
                return msg

    def command(self, name, **args):
        self.file.write(json.dumps({"execute": name, "arguments": args}).encode() + b"\n")
        self.file.flush()
        reply = self._read()
        if "error" in reply:
            raise Failed(f"QMP {name}: {reply['error']}")
        return reply.get("return")

    def screen(self, path):
        self.command("screendump", filename=path)
        return Ppm(path)

    def point(self, screen, point):
        """Moves the absolute pointer (0..32767) to a window point."""
        x = (screen.origin[0] + point[0]) * 32767 // (screen.width - 1)
        y = (screen.origin[1] + point[1]) * 32767 // (screen.height - 1)
        move = [{"type": "abs", "data": {"axis": "x", "value": x}},
                {"type": "abs", "data": {"axis": "y", "value": y}}]
        self.command("input-send-event", events=move)

    def clicks(self, screen, point, presses, hold=0.06):
        """Mouse clicks at a window point, pressed at the given seconds."""
        self.point(screen, point)
        time.sleep(0.2)
        t0 = time.monotonic()
        for at in presses:
            time.sleep(max(0.0, t0 + at - time.monotonic()))
            for down in (True, False):
                self.command("input-send-event",
                             events=[{"type": "btn", "data": {"button": "left", "down": down}}])
                if down:
                    time.sleep(hold)


class Touch:
    """Fingers on the guest's touch screen (scripts/kiosk-vm/touch), through
    the probe. A step is (seconds, "down"/"move"/"up", finger, (x, y)) in
    the main window's coordinates; the guest plays them at their times and
    says when each went to the kernel (its wall clock, as the frame capture's)."""

    def __init__(self, probe):
        self.probe = probe

    def play(self, screen, steps, limit=300):
        ox, oy = screen.origin
        request = {"screen": [screen.width, screen.height],
                   "steps": [[t, op, f, ox + x, oy + y] for t, op, f, (x, y) in steps]}
        status, out = self.probe.run("tarnex-vm-touch play <<'EOF'\n" + json.dumps(request) +
                                     "\nEOF", limit, check=False)
        try:
            answer = json.loads(out)
        except ValueError:
            answer = {"error": out}
        if status != 0 or "times" not in answer:
            raise Failed(f"the touch screen: {answer.get('error', out)}")
        return answer["times"]

    def tap(self, screen, point, times=1, hold=0.08, gap=0.15):
        steps = []
        for i in range(times):
            steps += tap_steps(i * gap, point, hold=hold)
        return self.play(screen, steps)


def tap_steps(t, point, finger=0, hold=0.08):
    return [(t, "down", finger, point), (t + hold, "up", finger, point)]


def slide_steps(t, start, end, finger=0, moves=6, dt=0.05):
    """Down at start, moved in even steps to end, lifted there."""
    steps = [(t, "down", finger, start)]
    for i in range(1, moves + 1):
        at = (start[0] + (end[0] - start[0]) * i // moves,
              start[1] + (end[1] - start[1]) * i // moves)
        steps.append((t + i * dt, "move", finger, at))
    steps.append((t + (moves + 1) * dt, "up", finger, end))
    return steps


class Ppm:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not fields:
            raise Failed(f"{path} is not a binary PPM")
        self.width, self.height = int(fields.group(1)), int(fields.group(2))
        self.pixels = data[fields.end():]
        self.origin = self.find(PANEL_BLUE) or (0, 0)

    def find(self, colour):
        """The first pixel of `colour`, row by row: the window's top left."""
        needle = bytes(colour)
        at = self.pixels.find(needle)
        while at >= 0 and at % 3:
            at = self.pixels.find(needle, at + 1)
        if at < 0:
            return None
        return ((at // 3) % self.width, (at // 3) // self.width)

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def count(self, rects, colour, tolerance=8):
        n = 0
        ox, oy = self.origin
        for (x0, y0, w, h) in rects:
            x0, y0 = x0 + ox, y0 + oy
            for y in range(y0, min(y0 + h, self.height)):
                row = y * self.width * 3
                for x in range(x0, min(x0 + w, self.width)):
                    p = self.pixels[row + 3 * x:row + 3 * x + 3]
                    if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                        n += 1
        return n


class Xwd:
    """An XWD image of one window: 24-bit colour in 32-bit pixels, LSB first."""

    def __init__(self, data):
        h = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
        header_size, depth, order, bits, line, ncolors = h[0], h[3], h[7], h[11], h[12], h[19]
        if depth != 24 or order != 0 or bits != 32:
            raise Failed(f"an XWD image of depth {depth}, order {order}, {bits} bits a pixel")
        self.width, self.height, self.line = h[4], h[5], line
        self.pixels = data[header_size + ncolors * 12:]

    def pixel(self, x, y):
        at = y * self.line + 4 * x
        b, g, r = self.pixels[at:at + 3]
        return (r, g, b)


def near(a, b, tolerance=8):
    return all(abs(a[i] - b[i]) <= tolerance for i in range(3))


class Test:
    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.probe = Probe(os.path.join(self.work, "probe.sock"))
        self.touch = Touch(self.probe)
        self.qmp = None
        self.phases = []
        self.shots = 0

    def phase(self, name, fn):
        t0 = time.monotonic()
        fn()
        seconds = time.monotonic() - t0
        self.phases.append((name, seconds))
        log(f"phase {name}: {seconds:.0f} s")

    def wait(self, what, check, limit):
        """Polls check() every POLL s until it returns something true."""
        deadline = time.monotonic() + limit
        while True:
            result = check()
            if result:
                return result
            if time.monotonic() > deadline:
                raise Failed(f"{what}: not within {limit} s")
            time.sleep(POLL)

    def screen(self, name):
        self.shots += 1
        return self.qmp.screen(os.path.join(self.work, f"screen-{self.shots}-{name}.ppm"))

    def show(self, prop):
        return self.probe.out(f"systemctl show -p {prop} --value {UNIT}").strip()

    def panel_pid(self):
        out = self.probe.out("pgrep -u tarnex -x tarnex || true").split()
        return out[0] if len(out) == 1 else None

    def journal(self, extra=""):
        return self.probe.out(f"journalctl -q -o cat -u {UNIT} {extra}")

    def journal_since(self, cursor, extra=""):
        return self.probe.out(f"journalctl -q -o cat -u {UNIT} --after-cursor='{cursor}' {extra}")

    def cursor(self):
        # The unit's own last entry: journalctl skips the first match after a
        # cursor whose entry does not match its filter (-u, -p).
        out = self.probe.out(f"journalctl -q -u {UNIT} -n 1 -o cat --show-cursor")
        return out.strip().rsplit("-- cursor: ", 1)[1].strip()

    def wait_line(self, cursor, text, limit=120):
        return self.wait(f"'{text}' in the unit's journal",
                         lambda: text in self.journal_since(cursor), limit)

    def wait_active(self, limit=300):
        def active():
            state = self.show("ActiveState")
            if state == "failed":
                raise Failed(f"{UNIT} failed:\n{self.journal('-n 40')}")
            return state == "active" and self.panel_pid()
        return self.wait(f"{UNIT} active with its panel", active, limit)

    # --- phases -----------------------------------------------------------

    def boot(self):
        self.probe.connect(time.monotonic() + 30)
        self.probe.wait_up(900)
        self.qmp = Qmp(os.path.join(self.work, "qmp.sock"))

    def install(self):
        self.probe.out("mkdir -p /mnt/data && mount -o ro /dev/vdb /mnt/data")
        out = self.probe.out("DEBIAN_FRONTEND=noninteractive apt-get install -y "
                             "--no-install-recommends /mnt/data/tarnex.deb "
                             "/mnt/data/tarnex-kiosk.deb </dev/null 2>&1", 900)
        versions = self.probe.out("dpkg-query -W -f '${Version} ' tarnex tarnex-kiosk").split()
        if versions != [self.args.version] * 2:
            raise Failed(f"installed versions {versions}\n{out}")
        # The settings file is a conffile: changed here, it must survive the upgrade.
        self.probe.out("cp /mnt/data/Tarnex.ini /etc/tarnex/Tarnex.ini && "
                       "stat -c '%U:%G %a' /etc/tarnex/Tarnex.ini")
        # The touch screen and the frame capture, before the kiosk's X starts.
        tools = "/mnt/data/vm-tools"
        self.probe.out(f"install -m 0755 {tools}/touch /usr/local/sbin/tarnex-vm-touch && "
                       f"install -m 0755 {tools}/frames /usr/local/sbin/tarnex-vm-frames && "
                       f"install -m 0644 {tools}/tarnex-vm-*.service /etc/systemd/system/ && "
                       "systemctl daemon-reload && systemctl start tarnex-vm-touch tarnex-vm-frames")
        self.wait("the touch screen's socket",
                  lambda: self.probe.run("test -S /run/tarnex-vm-touch.sock", check=False)[0] == 0,
                  120)

    def security(self):
        out = self.probe.out(f"systemd-analyze security --no-pager {UNIT}.service")
        found = re.search(r"Overall exposure level for \S+: ([0-9.]+)", out)
        if not found:
            raise Failed(f"no exposure level in:\n{out}")
        level = float(found.group(1))
        log(f"systemd-analyze security {UNIT}: {found.group(0).split(': ')[1]}")
        if level > 4.5:
            raise Failed(f"exposure {level} above 4.5:\n{out}")

    def start_without_controller(self):
        self.probe.out(f"systemctl enable --now --no-block {UNIT}")
        self.wait_active(600)
        # Ready means the first command frame is out; no controller yet, so
        # the positions are grey (stale).
        shot = self.wait("grey positions on screen",
                         lambda: (lambda s: s if s.count(VALUE_BOXES, STALE) > 2000 else None)(
                             self.screen("grey")), 120)
        self.scr = shot
        if shot.count(VALUE_BOXES, LIME) + shot.count(VALUE_BOXES, RED) > 200:
            raise Failed("lime or red positions before the first status frame")
        log(f"screen {shot.width}x{shot.height}, window at {shot.origin}: positions grey")

    def controller(self):
        cursor = self.cursor()
        self.probe.out("systemctl start tarnex-sim")
        self.wait_line(cursor, "link up: first status frame from 127.0.0.1")

        def coloured():
            s = self.screen("coloured")
            return s if s.count(VALUE_BOXES, LIME) > 500 and s.count(VALUE_BOXES, RED) > 2000 \
                and s.count(VALUE_BOXES, STALE) < 200 else None
        self.wait("lime and red positions on screen", coloured, 120)

    def journal_lines(self):
        lines = self.journal()
        for text in ("settings read from /etc/tarnex/Tarnex.ini",
                     "controller 127.0.0.1 port 8888", "link up: first status frame",
                     'sound on "', "value boxes: glyph pixmaps in the X server"):
            if text not in lines:
                raise Failed(f"journalctl -u {UNIT} lacks '{text}':\n{lines}")
        # The journal stamps the lines itself: no second date in them.
        if re.search(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d tarnex:", lines, re.M):
            raise Failed("panel lines with their own time stamp in the journal")

    def warnings(self):
        # The unit's cursor entry may not match -p: the priority checks go
        # by time.
        since = int(self.probe.out("date +%s")) - 1
        cursor = self.cursor()
        self.probe.out("echo silent >/run/tarnex-sim/console")
        self.wait_line(cursor, "link lost: no status frame from 127.0.0.1 for 1 s")
        self.probe.out("echo resume >/run/tarnex-sim/console")
        self.wait_line(cursor, "link restored")
        # A save into a folder that takes no new file fails.
        self.probe.out("chattr +i /var/lib/tarnex")
        try:
            self.touch.tap(self.scr, FEED_MODE)  # the keypad works in the Num mode
            time.sleep(1)
            self.touch.tap(self.scr, SAVE)
            time.sleep(1)
            self.touch.tap(self.scr, DIGIT_1)
            self.wait_line(cursor, "cannot save")
        finally:
            self.probe.out("chattr -i /var/lib/tarnex")
        warnings = self.journal(f"-p warning --since=@{since}")
        errors = self.journal(f"-p err --since=@{since}")
        for text, where in (("link lost", warnings), ("cannot save", warnings),
                            ("cannot save", errors)):
            if text not in where:
                raise Failed(f"'{text}' missing at its priority:\n{warnings}")
        if "link lost" in errors or "link restored" in warnings:
            raise Failed(f"lines above their priority:\n{warnings}")
        # Now a save that works, for the upgrade to keep.
        time.sleep(2)
        self.touch.tap(self.scr, SAVE)
        time.sleep(1)
        self.touch.tap(self.scr, DIGIT_1)
        self.wait_line(cursor, "slot 1 saved")

    def hole_circle(self):
        """The open hole circle on the display (QMP's screendump) is what the X
        server holds for its window (xwd -id in the guest)."""
        self.touch.tap(self.scr, CLEAR)
        time.sleep(1)
        self.touch.tap(self.scr, DIGIT_4)
        time.sleep(1)
        self.touch.tap(self.scr, X_BOX, times=2)
        x0, y0, w, h = HOLE_CIRCLE

        def drawn():
            shot = self.screen("hole-circle")
            if shot.count([HOLE_CIRCLE], PANEL_BLUE, tolerance=0) < 10000:
                return None
            window = self.probe.out(
                "export DISPLAY=:0; id=$(xwininfo -name Gatencirkel | sed -n 's/.*Window id: //p');"
                " xwd -silent -id ${id%% *} | gzip -1 | base64 -w0").strip()
            return shot, Xwd(gzip.decompress(base64.b64decode(window)))
        shot, window = self.wait("the hole circle on the screen", drawn, 90)
        if (window.width, window.height) != (w, h):
            raise Failed(f"the hole circle's window is {window.width} x {window.height}")
        ox, oy = shot.origin
        differ = sum(1 for y in range(h) for x in range(w)
                     if not near(shot.pixel(ox + x0 + x, oy + y0 + y), window.pixel(x, y)))
        if differ:
            raise Failed(f"{differ} of {w * h} pixels of the hole circle differ on the screen")
        self.touch.tap(self.scr, HOLE_CIRCLE_EXIT)
        time.sleep(1)

    # --- touch ------------------------------------------------------------

    def guest_now(self):
        return float(self.probe.out("date +%s.%N"))

    def frames(self, t0, t1):
        """The command frames the simulator received between two guest times
        (scripts/kiosk-vm/frames): the first, the changes, the gaps."""
        return json.loads(self.probe.out(f"tarnex-vm-frames changes {t0:.3f} {t1:.3f}", 600))

    def frame_now(self):
        now = self.guest_now()
        report = self.frames(now - 1.0, now)
        if not report["frames"]:
            raise Failed("no command frame in the last second")
        return report["last"][1]

    def touch_screen(self):
        """X takes the uinput screen as a direct touch device through libinput."""
        udev = self.probe.out("for d in /sys/class/input/event*; do "
                              "grep -qx 'Tarnex VM touchscreen' $d/device/name && "
                              "udevadm info -q property -p $d; done; true")
        if "ID_INPUT_TOUCHSCREEN=1" not in udev:
            raise Failed(f"udev does not take the touch screen as one:\n{udev}")
        devices = self.probe.out("DISPLAY=:0 xinput list --long")
        # A device's lines: its name with its id, then its classes, indented.
        block, ours = [], False
        for line in devices.splitlines():
            if re.search(r"\sid=\d+\s", line):
                ours = "Tarnex VM touchscreen" in line
            if ours:
                block.append(line)
        block = "\n".join(block)
        if "XITouchClass" not in block or "Touch mode: direct" not in block:
            raise Failed(f"X offers no direct touch device:\n{devices}")
        xlog = self.probe.out("cat /var/lib/tarnex/.local/share/xorg/Xorg.0.log")
        for text in ("Using input driver 'libinput' for 'Tarnex VM touchscreen'",
                     "Tarnex VM touchscreen: is tagged by udev as: Touchscreen"):
            if text not in xlog:
                raise Failed(f"X's log lacks \"{text}\"")
        touches = re.search(r"Max number of touches: (\d+)", block)
        log(f"X: 'Tarnex VM touchscreen' through libinput, direct touch, "
            f"{touches.group(1) if touches else '?'} touches")

    def touch_checks(self, checks, gap=0.8):
        """Plays the checks' gestures one after the other in one go and judges
        each by the command frames of its own stretch of time.

        A check is (name, steps, expect, free): steps from 0 s; expect(state)
        gives, from the frame fields before the gesture, the values each field
        must take in order; a field in `free` may change as it likes, every
        other one must not change at all."""
        steps, starts, t = [], [], 0.0
        for _, gesture, _, _ in checks:
            starts.append(len(steps))
            steps += [(t + at, op, finger, point) for at, op, finger, point in gesture]
            t += max(at for at, *_ in gesture) + gap
        times = self.touch.play(self.scr, steps)
        time.sleep(gap + 1.0)
        report = self.frames(times[0] - 0.5, times[-1] + gap + 1.0)
        bounds = [times[i] - 0.02 for i in starts] + [times[-1] + gap + 1.0]
        return self.judge([(c[0], c[2], c[3]) for c in checks], bounds, report)

    def judge(self, checks, bounds, report):
        if not report["frames"]:
            raise Failed("no command frames while touching")
        state = dict(report["first"][1])
        changes = report["changes"]
        failures, lines = [], []
        i = 0
        for (name, expect, free), t0, t1 in zip(checks, bounds, bounds[1:]):
            while i < len(changes) and changes[i][0] < t0:
                state.update(changes[i][1])
                i += 1
            before = dict(state)
            seen = {}
            while i < len(changes) and changes[i][0] < t1:
                for field, value in changes[i][1].items():
                    seen.setdefault(field, []).append(value)
                state.update(changes[i][1])
                i += 1
            wanted = expect(before)
            wrong = {f: v for f, v in seen.items() if f not in free and wanted.get(f, []) != v}
            wrong.update({f: [] for f, v in wanted.items() if v and f not in seen})
            shown = {f: v for f, v in seen.items() if f in wanted}
            if wrong:
                failures.append(f"{name}: {wrong} (wanted {wanted})")
            lines.append(f"{name}: {shown or 'no change'}")
        for line in lines:
            log(f"  touch: {line}")
        if failures:
            raise Failed("touch checks:\n" + "\n".join(failures))
        return report

    def touch_behaviour(self):
        """How the panel takes a finger (README: Under a finger)."""
        ref = self.frame_now()
        if ref["voedingMode"] != 0:
            raise Failed(f"the touch checks start in feed mode Num, not {ref['voedingMode']}")

        def koel_step(st):
            return {"koelMode": [(st["koelMode"] + 1) % 3]}

        def feed_up(st):
            i = FEED_RATES.index(st["feed"])
            return {"feed": [FEED_RATES[min(i + 1, 6)]]} if i < 6 else {}

        def nothing(_):
            return {}
        axis_fields = ("target", "feed")
        # Each kind of control, one tap each; the clock, the preview box and
        # a letter answer a single tap with nothing.
        self.touch_checks([
            ("key (coolant mode)", tap_steps(0, KOEL_MODE), koel_step, ()),
            ("picture key (feed up)", tap_steps(0, FEED_UP), feed_up, ()),
            ("value box Z", tap_steps(0, BOX["Z"]), lambda st: {"axis": [3]}, axis_fields),
            ("error line", tap_steps(0, ERROR_LINE), lambda st: {"clearErrors": [1, 0]}, ()),
            ("clock, once", tap_steps(0, CLOCK), nothing, ()),
            ("feed-rate box (X)", tap_steps(0, FEED_BOX), lambda st: {"axis": [1]}, axis_fields),
            ("preview box, once", tap_steps(0, PREVIEW), nothing, ()),
            ("letter S, once", tap_steps(0, LETTER["S"]), nothing, ()),
        ])
        # Held, slid, two fingers: the lift decides.
        # (the lift 0.8 s after the check before it ends, so 2 s in all)
        self.touch_checks([
            ("held 2 s: nothing yet", [(0, "down", 0, KOEL_MODE)], nothing, ()),
            ("held 2 s: one step at the lift", [(1.2, "up", 0, KOEL_MODE)], koel_step, ()),
            ("slid within the key", slide_steps(0, KOEL_MODE, (KOEL_MODE[0] + 25, KOEL_MODE[1] - 25)),
             koel_step, ()),
            ("slid off onto the panel", slide_steps(0, KOEL_MODE, PANEL_GAP), nothing, ()),
            ("slid onto the flow key", slide_steps(0, KOEL_MODE, KOEL_FLOW), nothing, ()),
            ("second finger on another key",
             [(0, "down", 0, KOEL_MODE), (0.3, "down", 1, KOEL_FLOW), (0.6, "up", 1, KOEL_FLOW),
              (0.9, "up", 0, KOEL_MODE)], nothing, ()),
            ("palm on two keys", [(0, "down", 0, KOEL_MODE), (0, "down", 1, FEED_UP),
                                  (0.4, "up", 0, KOEL_MODE), (0.4, "up", 1, FEED_UP)], nothing, ()),
            ("a finger resting beside, a tap on the error line",
             [(0, "down", 0, PANEL_GAP)] + tap_steps(0.3, ERROR_LINE, finger=1) +
             [(0.8, "up", 0, PANEL_GAP)], nothing, ()),
            ("then a tap on its own", tap_steps(0, KOEL_MODE), koel_step, ()),
        ])
        # Double taps, the second touch 0.2 s after the first (a double) and
        # 0.7 s after it (two taps): a double tap on a letter zeroes it.
        def zero(axis):
            return lambda st: {"asTeNullen": [AXIS_NUMBER[axis], 0], "axis": [AXIS_NUMBER[axis]]}

        def choose(axis):
            return lambda st: {"axis": [AXIS_NUMBER[axis]]} if st["axis"] != AXIS_NUMBER[axis] \
                else {}
        self.touch_checks([
            ("touch double tap 0.2 s on Y", tap_steps(0, LETTER["Y"]) + tap_steps(0.2, LETTER["Y"]),
             zero("Y"), axis_fields),
            ("touch taps 0.7 s apart on D", tap_steps(0, LETTER["D"]) + tap_steps(0.7, LETTER["D"]),
             nothing, axis_fields),
        ], gap=1.0)
        for name, axis, presses, expect in (("mouse double click 0.2 s on S", "S", [0, 0.2], zero),
                                            ("mouse clicks 0.7 s apart on R", "R", [0, 0.7], None)):
            t0 = self.guest_now()
            self.qmp.clicks(self.scr, LETTER[axis], presses)
            time.sleep(2.0)
            t1 = self.guest_now()
            self.judge([(name, expect(axis) if expect else nothing, axis_fields)], [t0, t1],
                       self.frames(t0, t1))
        self.qmp.point(self.scr, PANEL_GAP)  # the mouse out of the way, on the panel
        # A quick series on the keypad: 0.15 s apart, each key once.
        series = "C12.345"
        self.touch_checks([
            ("value box X", tap_steps(0, BOX["X"]), choose("X"), axis_fields),
            (f"quick series {series}",
             [s for i, k in enumerate(series) for s in tap_steps(i * 0.15, KEY[k])],
             lambda st: {"target": [v for v in (0, 1000, 12000, 12300, 12340, 12345)
                                    if not (v == 0 == st["target"])]}, ()),
        ])

    def keys(self, text, start=0.0, spacing=0.3):
        """Taps the keypad keys of `text`, a key again only after the double-tap
        interval (a quick second touch on a key is no second digit)."""
        steps, last, t = [], {}, start
        for k in text:
            t = max(t, last.get(k, -9) + 0.6)
            steps += tap_steps(t, KEY[k])
            last[k] = t
            t += spacing
        return steps

    def wait_feed_stopped(self, limit=120):
        def stopped():
            st = json.loads(self.probe.out("tarnex-vm-frames last"))
            return st is not None and st["feed"] != 1
        self.wait("the move to end", stopped, limit)

    def shown(self, title):
        """Whether the window of that title is on the screen (mapped)."""
        out = self.probe.out(f"DISPLAY=:0 xwininfo -name '{title}' 2>/dev/null || true")
        return "Map State: IsViewable" in out

    def wait_shown(self, title, shown):
        self.wait(f"the window '{title}' {'shown' if shown else 'gone'}",
                  lambda: self.shown(title) == shown, 60)

    def touch_patterns(self):
        """The pattern keys and the gear strip under a finger: a step key
        starts one move; a value box's double tap opens its window; Exit
        closes it."""
        nothing = lambda st: {}  # noqa: E731
        start_once = lambda st: {"zetVoedingAan": [1, 0]}  # noqa: E731
        moves = ("target", "axis", "feed")
        # The hole circle: 4 holes on a 0.2 mm circle, so that a step is short.
        self.touch_checks([
            ("4 typed, X box double-tapped", self.keys("C4") +
             tap_steps(0.9, BOX["X"]) + tap_steps(1.1, BOX["X"]), nothing, moves),
            ("diameter 0.2 typed into its box", self.keys("C.2") + tap_steps(1.2, (586, 534)),
             nothing, ()),
            ("step key Stap X", tap_steps(0, HOLE_STEP), start_once, moves),
        ])
        self.wait_shown("Gatencirkel", True)
        self.wait_feed_stopped()
        self.touch_checks([("key > (next hole)", tap_steps(0, HOLE_NEXT), nothing, ()),
                           ("Exit", tap_steps(0, HOLE_CIRCLE_EXIT), nothing, ())])
        self.wait_shown("Gatencirkel", False)
        # The gear strip: 24 teeth, R's value box double-tapped; a tooth key
        # turns R by 15 degrees.
        self.touch_checks([
            ("24 typed, R box double-tapped", self.keys("C24") +
             tap_steps(1.2, BOX["R"]) + tap_steps(1.4, BOX["R"]),
             lambda st: {"axis": [5]} if st["axis"] != 5 else {}, moves + ("voedingMode",)),
        ])
        self.wait_shown("Tandwiel Frezen", True)
        self.touch_checks([("tooth key >", tap_steps(0, STRIP_NEXT_TOOTH), start_once, moves)])
        self.wait_feed_stopped()
        self.touch_checks([("strip Exit", tap_steps(0, STRIP_EXIT), nothing, moves)])
        self.wait_shown("Tandwiel Frezen", False)
        log("touch: hole circle and gear strip opened by double taps, one start per step key, "
            "closed by Exit")

    # --- the touch soak -----------------------------------------------------

    # What the soak taps: a counted tap moves one field of the command frame
    # by one step; any other tap must move nothing. (name, point, jitter x/y,
    # field or None, weight)
    SOAK_CONTROLS = [("coolant mode", KOEL_MODE, (20, 20), "koelMode", 3),
                     ("feed up", FEED_UP, (25, 15), "feed", 2),
                     ("feed down", FEED_DOWN, (25, 15), "feed", 2),
                     ("error line", ERROR_LINE, (250, 8), "clearErrors", 2),
                     ("panel between keys", PANEL_GAP, (2, 30), None, 1),
                     ("beside the panel", BESIDE_PANEL, (20, 300), None, 1)] + \
        [(f"letter {a}", LETTER[a], (20, 35), None, 0.5) for a in "XYZDRS"]
    # No control is touched again within this of its last touch-down (2.5
    # times the double-tap interval): each tap is a first tap. Nor does a
    # field's tap lift within this of the last lift on that field: a tap
    # acts at its lift, and each one's step must land before the next.
    SOAK_SPACING = 1.0

    def soak_plan(self, rng, duration, feed_index):
        taps, last_control, last_field, t = [], {}, {}, 0.3
        while True:
            r = rng.random()
            hold = rng.uniform(0.04, 0.25) if r < 0.85 else \
                rng.uniform(0.25, 0.8) if r < 0.95 else rng.uniform(0.8, 2.0)
            if t + hold > duration:
                break
            ready = [c for c in self.SOAK_CONTROLS
                     if t - last_control.get(c[0], -9) >= self.SOAK_SPACING and
                     (c[3] is None or t + hold - last_field.get(c[3], -9) >= self.SOAK_SPACING) and
                     not (c[0] == "feed up" and feed_index == 6) and
                     not (c[0] == "feed down" and feed_index == 0)]
            if not ready:
                t += 0.1
                continue
            name, point, (jx, jy), field, _ = rng.choices(ready, [c[4] for c in ready])[0]
            at = (point[0] + rng.randint(-jx, jx), point[1] + rng.randint(-jy, jy))
            taps.append((t, name, at, hold, field))
            last_control[name] = t
            if field:
                last_field[field] = t + hold
            if name == "feed up":
                feed_index += 1
            elif name == "feed down":
                feed_index -= 1
            t += hold + rng.uniform(0.03, 0.3)
        return taps

    @staticmethod
    def soak_steps(taps):
        return [s for t, _, at, hold, _ in taps for s in tap_steps(t, at, hold=hold)]

    @staticmethod
    def soak_count(taps, times, report, t_end, tally):
        """Each counted tap's steps in its field, from its lift to the next
        lift on that field: 1 counted, 0 lost, more doubled. Changes of other
        fields, or before a field's first lift, are spurious."""
        state = dict(report["first"][1])
        changes = report["changes"]
        lifts = {}
        for (t, name, _, _, field), up in zip(taps, times[1::2]):
            lifts.setdefault(field, []).append((up, name))
        counted_fields = {"koelMode", "feed", "clearErrors"}
        per_field = {f: [] for f in counted_fields}
        for t, diff in changes:
            for field, value in diff.items():
                if field in counted_fields:
                    per_field[field].append((t, state[field], value))
                elif field not in ("zetVoedingAan",):
                    tally["spurious"].append(f"{field} {state[field]}->{value} at {t:.3f}")
            state.update(diff)

        def steps(field, old, new, name):
            if field == "koelMode":
                return (new - old) % 3
            if field == "clearErrors":
                return 1 if new == 1 else 0
            if old not in FEED_RATES or new not in FEED_RATES:
                return 99
            d = FEED_RATES.index(new) - FEED_RATES.index(old)
            return d if name == "feed up" else -d
        for field in counted_fields:
            taps_on = lifts.get(field, [])
            bounds = [d for d, _ in taps_on] + [t_end]
            early = [c for c in per_field[field] if c[0] < (bounds[0] if taps_on else t_end)]
            for c in early:
                tally["spurious"].append(f"{field} {c[1]}->{c[2]} at {c[0]:.3f} before any tap")
            counts = [sum(steps(field, old, new, name) for t, old, new in per_field[field]
                          if up <= t < t1) for (up, name), t1 in zip(taps_on, bounds[1:])]
            # A step a second or more late lands after the next lift: none,
            # then two, is one late tap, not one lost and one doubled.
            for i in range(len(counts) - 1):
                if counts[i] == 0 and counts[i + 1] == 2:
                    up, name = taps_on[i]
                    tally["late"].append(f"{name} lifted at {up:.3f}: its step came after the "
                                         f"next lift, {(bounds[i + 1] - up) * 1000:.0f} ms or "
                                         "more later")
                    counts[i] = counts[i + 1] = 1
            for (up, name), n in zip(taps_on, counts):
                tally["counted" if n == 1 else "lost" if n == 0 else "doubled"] += 1
                if n != 1:
                    tally["odd"].append(f"{name} lifted at {up:.3f}: {n} steps")
        tally["inert"] += sum(1 for tap in taps if tap[4] is None)

    def start_move(self, entry):
        """Z to the typed target, started at the simulator's console."""
        self.touch.play(self.scr, self.keys(entry))
        time.sleep(1.0)
        self.probe.out("echo start >/run/tarnex-sim/console")
        self.wait("the feed running", lambda: (json.loads(
            self.probe.out("tarnex-vm-frames last")) or {}).get("feed") == 1, 60)

    def touch_soak(self):
        """Random taps with an axis moving (README: the touch soak): every tap
        counted once, none lost or doubled; the command frames' gaps reported."""
        seconds, quiet = self.args.soak, self.args.soak_quiet
        st = self.frame_now()
        if st["voedingMode"] != 0:  # Wiel or Hand matig: one tap gives Num
            self.touch.tap(self.scr, FEED_MODE)
        if st["axis"] != AXIS_NUMBER["Z"]:
            time.sleep(0.6)
            self.touch.tap(self.scr, BOX["Z"])
        time.sleep(1.0)
        st = self.frame_now()
        if st["voedingMode"] != 0 or st["axis"] != AXIS_NUMBER["Z"]:
            raise Failed(f"the soak's start: feed mode {st['voedingMode']}, axis {st['axis']}")
        self.start_move("C987.654")
        restarts = 0
        if quiet:
            q0 = self.guest_now()
            time.sleep(quiet)
            q1 = self.guest_now()
            self.soak_report("quiet (no touch)", self.frames(q0, q1), q1 - q0)
        seed = self.args.soak_seed if self.args.soak_seed is not None else random.randrange(1 << 30)
        rng = random.Random(seed)
        log(f"touch soak: {seconds} s of taps, seed {seed}")
        tally = {"sent": 0, "counted": 0, "lost": 0, "doubled": 0, "inert": 0,
                 "spurious": [], "odd": [], "late": []}
        t_start, t_first, lifts = time.monotonic(), None, {"acted": [], "inert": []}
        between = []  # from a stretch's last lift to the next one's first touch: the probe's work
        while time.monotonic() - t_start < seconds:
            st = self.frame_now()
            index = FEED_RATES.index(st["feed"]) if st["feed"] in FEED_RATES else 0
            chunk = min(30.0, seconds - (time.monotonic() - t_start))
            if chunk < 3:
                break
            taps = self.soak_plan(rng, chunk, index)
            times = self.touch.play(self.scr, self.soak_steps(taps), limit=int(chunk) + 120)
            if t_first:
                between[-1].append(times[0])
            t_first = t_first or times[0]
            between.append([times[-1]])
            for tap, up in zip(taps, times[1::2]):
                lifts["acted" if tap[4] else "inert"].append(up)
            time.sleep(1.5)
            t_end = self.guest_now()
            self.soak_count(taps, times, self.frames(times[0] - 0.05, t_end), t_end, tally)
            tally["sent"] += len(taps)
            # An arrival ends the move: the other way, once more.
            last = json.loads(self.probe.out("tarnex-vm-frames last")) or {}
            if last.get("feed") != 1:
                self.start_move("-")
                restarts += 1
        t_last = self.guest_now()
        counted = tally["counted"] + tally["lost"] + tally["doubled"]
        log(f"touch soak: {tally['sent']} taps sent: {counted} counted ({tally['counted']} "
            f"once, {tally['lost']} lost, {tally['doubled']} doubled), {tally['inert']} on no "
            f"control or a letter (acting on nothing), {len(tally['spurious'])} changes "
            f"without a tap, {len(tally['late'])} taps acting after the next lift on their "
            f"field; {restarts} moves started again")
        for line in (tally["odd"] + tally["spurious"] + tally["late"])[:20]:
            log(f"  {line}")
        report = self.frames(t_first, t_last)
        self.soak_report("with taps", report, t_last - t_first)
        self.gaps_and_fingers(report, lifts, t_first, t_last, seed)
        between = [b for b in between if len(b) == 2]
        late = [t for ms, t in report.get("late", [])]
        if late and between:
            inside = sum(1 for t in late if any(a <= t <= b for a, b in between))
            share = sum(b - a for a, b in between) / (t_last - t_first)
            log(f"touch soak: of {len(late)} gaps over 60 ms, {inside} opened between two "
                f"stretches of taps, while the probe fetched frames and sent the next "
                f"stretch ({share:.0%} of the time)")
        if tally["lost"] or tally["doubled"] or tally["spurious"]:
            raise Failed(f"touch soak: taps lost, doubled or spurious changes (seed {seed})")

    @staticmethod
    def gaps_and_fingers(report, lifts, t0, t1, seed):
        """Whether the long gaps follow taps: how many opened within 0.5 s
        after a lift of a tap that acted (a click, a redraw) or of one that
        acted on nothing, against the share of random instants that do."""
        rng = random.Random(seed)

        def after_lift(times, at):
            lo, hi = 0, len(times)
            while lo < hi:  # the first lift at or after at - 0.5
                mid = (lo + hi) // 2
                lo, hi = (mid + 1, hi) if times[mid] < at - 0.5 else (lo, mid)
            return lo < len(times) and times[lo] <= at
        for floor in (60, 100):
            late = [t for ms, t in report.get("late", []) if ms > floor]
            if not late:
                continue
            shares = []
            for kind, times in (("one that acted", sorted(lifts["acted"])),
                                ("one on nothing", sorted(lifts["inert"]))):
                hits = sum(after_lift(times, t) for t in late)
                chance = sum(after_lift(times, rng.uniform(t0, t1)) for _ in range(2000)) / 2000
                shares.append(f"after a lift of {kind} {hits} ({hits / len(late):.0%}; "
                              f"random instants {chance:.0%})")
            log(f"touch soak: of {len(late)} gaps over {floor} ms, opened within 0.5 s "
                + ", ".join(shares))

    @staticmethod
    def soak_report(name, report, seconds):
        gaps, ms = report.get("gap_ms", {}), report.get("gaps", [])
        log(f"touch soak, {name}: {report['frames']} command frames in {seconds:.0f} s, gaps "
            f"median {gaps.get('median')} ms, 99th percentile {gaps.get('p99')} ms, "
            f"over 60 ms {gaps.get('over60')}, over 100 ms {gaps.get('over100')}, over 200 ms "
            f"{gaps.get('over200')}; largest {', '.join(str(g[0]) for g in ms[:5])} ms; "
            f"{report.get('status_moving', 0)} of {report['status']} status frames moved")

    def pointer_hidden(self):
        """No pointer shows where a finger is, on a control, on the panel
        between controls or beside the panel."""
        before = self.screen("no-finger")
        for name, point in (("preview box", PREVIEW), ("panel", PANEL_GAP),
                            ("beside the panel", BESIDE_PANEL)):
            held = threading.Thread(target=self.touch.play, args=(
                self.scr, [(0, "down", 0, point), (2.5, "up", 0, point)]))
            held.start()
            time.sleep(1.5)
            shot = self.screen("finger")
            held.join()
            ox, oy = shot.origin
            x0, y0 = ox + point[0] - 24, oy + point[1] - 24
            differ = sum(1 for y in range(max(0, y0), y0 + 48) for x in range(max(0, x0), x0 + 48)
                         if not near(shot.pixel(x, y), before.pixel(x, y), 0))
            if differ:
                raise Failed(f"a finger on the {name}: {differ} pixels around it changed "
                             "(a pointer?)")
        log("pointer: nothing drawn where a finger rests (preview box, panel, beside it)")

    def answers(self):
        """The kiosk's debconf answers: {question: value}, None once purged."""
        found = {}
        for question in ("controller-ip", "alternate-ip"):
            # Its answer is the last line; a frontend's complaints may come first.
            status, out = self.probe.run(f"echo get tarnex-kiosk/{question} | DEBIAN_FRONTEND="
                                         "noninteractive debconf-communicate tarnex-kiosk",
                                         check=False)
            code, _, value = (out.strip().splitlines() or [""])[-1].partition(" ")
            if status == 10 and code == "10":
                return None  # no such question
            if status != 0 or code != "0":
                raise Failed(f"debconf-communicate, {question}: exit {status}: {out}")
            found[question] = value
        return found

    def reconfigure(self, preseed=None):
        """Preseeds (controller, alternate) if given, then reconfigures as an
        unattended install would: nothing asked."""
        if preseed:
            self.probe.out("debconf-set-selections <<'EOF'\n"
                           f"tarnex-kiosk tarnex-kiosk/controller-ip string {preseed[0]}\n"
                           f"tarnex-kiosk tarnex-kiosk/alternate-ip string {preseed[1]}\n"
                           "EOF")
        out = self.probe.out("DEBIAN_FRONTEND=noninteractive dpkg-reconfigure tarnex-kiosk "
                             "</dev/null 2>&1", 900)
        self.wait_active()
        return out

    def debconf(self):
        """dpkg-reconfigure: the answers follow a hand-edited Tarnex.ini; preseeded
        answers go into it, every other line as it was, and the panel talks to
        the controller they name; then back to the simulator on 127.0.0.1."""
        ini = "/etc/tarnex/Tarnex.ini"
        wrote = "tarnex-kiosk: /etc/tarnex/Tarnex.ini: "
        self.probe.out(f"cp -p {ini} /root/Tarnex.ini.before")
        before = self.probe.out(f"cat {ini}").splitlines()
        owner = self.probe.out(f"stat -c '%U:%G %a' {ini}").strip()

        # The install left the default answers; install() then put the test's
        # Tarnex.ini in place, as a technician's hand edit.
        out = self.reconfigure()
        answers = self.answers()
        if answers != {"controller-ip": "127.0.0.1", "alternate-ip": "127.0.0.2"}:
            raise Failed(f"after dpkg-reconfigure the answers are {answers}, not the file's\n{out}")
        if self.probe.run(f"cmp /root/Tarnex.ini.before {ini}", check=False)[0] != 0 or wrote in out:
            raise Failed(f"dpkg-reconfigure without new answers changed {ini}\n{out}")
        log(f"dpkg-reconfigure took the hand-edited file's addresses: {answers}, file unchanged")

        # A second controller on loopback: all of 127.0.0.0/8 is on lo, so the
        # simulator binds 127.0.0.5 as it is. Only it runs meanwhile.
        self.probe.out("systemctl stop tarnex-sim && systemd-run -q --collect --unit=tarnex-sim-5 "
                       "/usr/bin/tarnex-sim --listen 127.0.0.5 --port 8888 "
                       "--panel 127.0.0.1 --panel-port 9999")
        cursor = self.cursor()
        out = self.reconfigure(("127.0.0.5", "127.0.0.6"))
        if wrote + "ControllerIP=127.0.0.5, AlternateIP=127.0.0.6" not in out:
            raise Failed(f"dpkg-reconfigure did not write the preseeded answers\n{out}")
        for text in ("controller 127.0.0.5 port 8888, alternate (Alt IP) 127.0.0.6",
                     "link up: first status frame from 127.0.0.5"):
            self.wait_line(cursor, text)
            log(f"journal: {text}")
        # The technician's check reads the file as the panel just did.
        status, out = self.probe.run(f"cd /var/lib/tarnex && tarnex --check {ini}", check=False)
        if status != 0 or "Link/ControllerIP = 127.0.0.5 (file)" not in out:
            raise Failed(f"tarnex --check {ini}: exit {status}\n{out}")
        status, out = self.probe.run(f"printf '[Link]\\nControllerIP=127.0.0.300\\n' >/root/bad.ini"
                                     " && tarnex --check /root/bad.ini", check=False)
        if status != 1 or "Link/ControllerIP" not in out:
            raise Failed(f"tarnex --check of a bad address: exit {status}\n{out}")
        log("tarnex --check: 0 for the reconfigured file, 1 for a bad address")
        after = self.probe.out(f"cat {ini}").splitlines()
        changed = [(b, a) for b, a in zip(before, after) if b != a]
        expected = [("ControllerIP=127.0.0.1", "ControllerIP=127.0.0.5"),
                    ("AlternateIP=127.0.0.2", "AlternateIP=127.0.0.6")]
        if len(before) != len(after) or changed != expected:
            raise Failed("Tarnex.ini changed beyond the two addresses:\n" +
                         self.probe.out(f"diff /root/Tarnex.ini.before {ini} || true"))
        if self.probe.out(f"stat -c '%U:%G %a' {ini}").strip() != owner:
            raise Failed(f"{ini} lost its owner or mode {owner}")
        log("preseeded 127.0.0.5: " + "; ".join(f"{b} -> {a}" for b, a in changed))

        # Back, for the phases after this one; the upgrade then keeps the
        # file and these answers.
        self.probe.out("systemctl stop tarnex-sim-5 && systemctl start tarnex-sim")
        cursor = self.cursor()
        self.reconfigure(("127.0.0.1", "127.0.0.2"))
        for text in ("controller 127.0.0.1 port 8888, alternate (Alt IP) 127.0.0.2",
                     "link up: first status frame from 127.0.0.1"):
            self.wait_line(cursor, text)
            log(f"journal: {text}")
        if self.probe.run(f"cmp /root/Tarnex.ini.before {ini}", check=False)[0] != 0 or \
                self.probe.out(f"stat -c '%U:%G %a' {ini}").strip() != owner:
            raise Failed("Tarnex.ini is not as before after setting the addresses back:\n" +
                         self.probe.out(f"diff /root/Tarnex.ini.before {ini}; "
                                        f"stat -c '%U:%G %a' {ini}; true"))
        log(f"set back: {ini} as before, byte for byte, {owner}")

    def crash(self):
        pid = self.panel_pid()
        restarts = int(self.show("NRestarts"))
        cursor = self.cursor()
        killed = float(self.probe.out(f"date +%s.%N; kill -SEGV {pid}").split()[0])
        self.wait("a new panel process",
                  lambda: (lambda p: p and p != pid)(self.panel_pid()), 180)
        self.wait_active()
        if int(self.show("NRestarts")) != restarts + 1:
            raise Failed("the crash did not count as one restart")
        # The journal's times: systemd starting the unit again, the new
        # panel's first line, the unit ready again.
        lines = self.probe.out(
            f"journalctl -q -o short-unix -u {UNIT} --after-cursor='{cursor}'").splitlines()

        def first(text):
            for line in lines:
                if text in line:
                    return float(line.split()[0]) - killed
            raise Failed(f"no '{text}' after the crash:\n" + "\n".join(lines))
        started, panel = first("Starting "), first("tarnex: working folder")
        ready = first("Started ")
        log(f"after the crash: unit started again at {started:.1f} s, panel's first line "
            f"at {panel:.1f} s, ready at {ready:.1f} s")
        if started > 10:
            raise Failed(f"the kiosk was started again only {started:.1f} s after the crash")

    def double_tap(self):
        cursor = self.cursor()
        self.touch.tap(self.scr, CLOCK, times=2)
        self.wait(f"{UNIT} down after the double tap",
                  lambda: self.show("ActiveState") in ("inactive", "failed"), 120)
        result, status = self.show("Result"), self.show("ExecMainStatus")
        if (result, status) != ("success", "0"):
            raise Failed(f"after the double tap: Result={result}, ExecMainStatus={status}")
        for _ in range(4):  # stays down
            time.sleep(POLL)
            if self.show("ActiveState") != "inactive":
                raise Failed("the kiosk came back after the double tap")
        lines = self.journal_since(cursor)
        if "clock double tap" not in lines:
            raise Failed(f"no log line for the double tap:\n{lines}")

    def stop(self):
        self.probe.out(f"systemctl start --no-block {UNIT}")
        self.wait_active()
        cursor = self.cursor()
        # When stop returns, X and the panel must be gone already.
        out = self.probe.out(f"systemctl stop {UNIT}; pgrep -a -x Xorg; pgrep -a -u tarnex; true")
        if out.strip():
            raise Failed(f"left running after systemctl stop:\n{out}")
        result, status = self.show("Result"), self.show("ExecMainStatus")
        lines = self.journal_since(cursor)
        if "SIGTERM: stopping" not in lines or (result, status) != ("success", "0"):
            raise Failed(f"stop: Result={result}, ExecMainStatus={status}\n{lines}")

    def restart(self):
        self.probe.out(f"systemctl start --no-block {UNIT}")
        self.wait_active()
        restarts = self.show("NRestarts")
        old_x = self.probe.out("pgrep -x Xorg").strip()
        cursor = self.cursor()
        self.probe.out(f"systemctl restart --no-block {UNIT}")
        self.wait("a new X server",
                  lambda: (lambda x: x and x != old_x)(self.probe.out("pgrep -x Xorg || true").strip()),
                  300)
        self.wait_active()
        lines = self.probe.out(
            f"journalctl -q -o short-unix -u {UNIT} --after-cursor='{cursor}'")
        # Old X gone (the unit deactivated) before the new one started.
        order = [i for i, l in enumerate(lines.splitlines())
                 if "SIGTERM: stopping" in l or "Deactivated successfully" in l or
                 "Stopped " in l or "Starting " in l]
        texts = [lines.splitlines()[i] for i in order]
        kinds = ["start" if "Starting " in t else "stop" for t in texts]
        if "start" not in kinds or "stop" in kinds[kinds.index("start"):]:
            raise Failed(f"restart overlapped:\n{lines}")
        if self.show("NRestarts") != restarts or self.probe.out("pgrep -c -x Xorg").strip() != "1":
            raise Failed(f"restart did not end with one X server:\n{lines}")

    def hang(self):
        pid = self.panel_pid()
        cursor = self.cursor()
        self.probe.out(f"kill -STOP {pid}")
        t0 = time.monotonic()
        self.wait_line(cursor, "Watchdog timeout", 180)
        self.wait("a new panel process",
                  lambda: (lambda p: p and p != pid)(self.panel_pid()), 180)
        log(f"hung panel replaced after {time.monotonic() - t0:.0f} s")
        self.wait_active()

    def upgrade(self):
        files = "/var/lib/tarnex/Data.txt /var/lib/tarnex/YDS-calibratie.txt /etc/tarnex/Tarnex.ini"
        self.probe.out("printf '1.5\\n2.5\\n3.5\\n' >/var/lib/tarnex/YDS-calibratie.txt && "
                       "chown tarnex:tarnex /var/lib/tarnex/YDS-calibratie.txt")
        before = self.probe.out(f"sha256sum {files}")
        out = self.probe.out("DEBIAN_FRONTEND=noninteractive apt-get install -y "
                             "--no-install-recommends /mnt/data/upgrade/tarnex.deb "
                             "/mnt/data/upgrade/tarnex-kiosk.deb </dev/null 2>&1", 900)
        versions = self.probe.out("dpkg-query -W -f '${Version} ' tarnex tarnex-kiosk").split()
        if versions != [self.args.upgrade_version] * 2:
            raise Failed(f"after the upgrade: versions {versions}\n{out}")
        after = self.probe.out(f"sha256sum {files}")
        if before != after:
            raise Failed(f"the upgrade changed files:\n{before}\n{after}\n{out}")
        answers = self.answers()
        if answers != {"controller-ip": "127.0.0.1", "alternate-ip": "127.0.0.2"}:
            raise Failed(f"after the upgrade the debconf answers are {answers}\n{out}")
        log(f"upgrade kept {files.split()[-1]} and the debconf answers {answers}")
        self.wait_active()

    def purge(self):
        out = self.probe.out("DEBIAN_FRONTEND=noninteractive apt-get purge -y tarnex-kiosk "
                             "</dev/null 2>&1", 600)
        if "deleting /var/lib/tarnex" not in out:
            raise Failed(f"purge did not say what it deletes:\n{out}")
        left = self.probe.out("test ! -e /var/lib/tarnex && stat -c '%U:%G %a' "
                              "/etc/tarnex/Tarnex.ini").strip()
        if left != "root:root 600":
            raise Failed(f"after purge: Tarnex.ini {left}\n{out}")
        answers = self.answers()
        if answers is not None:
            raise Failed(f"purge kept the debconf answers {answers}")
        log("purge: the debconf answers are gone")

    def run(self):
        steps = [("boot", self.boot), ("install", self.install), ("security", self.security),
                 ("kiosk up without controller", self.start_without_controller),
                 ("controller", self.controller), ("journal", self.journal_lines),
                 ("touch screen", self.touch_screen),
                 ("warnings", self.warnings), ("hole circle", self.hole_circle),
                 ("under a finger", self.touch_behaviour), ("pointer", self.pointer_hidden),
                 ("pattern keys", self.touch_patterns), ("touch soak", self.touch_soak),
                 ("debconf", self.debconf), ("crash", self.crash),
                 ("double tap", self.double_tap), ("stop", self.stop),
                 ("restart", self.restart), ("hang", self.hang),
                 ("upgrade", self.upgrade), ("purge", self.purge)]
        wanted = self.args.phases.split(",") if self.args.phases else [n for n, _ in steps]
        unknown = set(wanted) - {n for n, _ in steps}
        if unknown:
            raise Failed(f"no such phase: {', '.join(sorted(unknown))}")
        for name, fn in steps:
            if name in wanted:
                self.phase(name, fn)
        log("phases: " + ", ".join(f"{n} {s:.0f} s" for n, s in self.phases))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--qemu-pid", type=int, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--upgrade-version", required=True)
    parser.add_argument("--phases", help="only these phases, comma-separated")
    parser.add_argument("--soak", type=float, default=60, help="seconds of the touch soak")
    parser.add_argument("--soak-quiet", type=float, default=0,
                        help="seconds without taps before it, for the gaps to compare")
    parser.add_argument("--soak-seed", type=int)
    test = Test(parser.parse_args())
    try:
        test.run()
    except Failed as e:
        print(f"test-kiosk-vm: FAIL: {e}", file=sys.stderr)
        try:
            print(test.probe.out(f"journalctl -q -n 60 -u {UNIT}; systemctl status {UNIT} "
                                 "--no-pager; true", 60), file=sys.stderr)
        except Exception:  # the guest may be gone; the failure above says enough
            pass
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
