#!/usr/bin/env python3
"""The boot test's checks, run from outside the guest (scripts/test-kiosk-vm.sh).

Two ways in: the probe on the guest's second serial port runs shell commands
(scripts/kiosk-vm/probe), and QMP gives screendumps and an absolute pointer
(the USB tablet) for taps. Waits poll every 3 s or more with generous
limits, since a TCG guest on a busy machine is slow; every phase prints its
time.
"""
import argparse
import base64
import gzip
import json
import os
import re
import socket
import sys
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

    def tap(self, screen, point, times=1):
        """Taps at a window point with the absolute pointer (0..32767)."""
        x = (screen.origin[0] + point[0]) * 32767 // (screen.width - 1)
        y = (screen.origin[1] + point[1]) * 32767 // (screen.height - 1)
        move = [{"type": "abs", "data": {"axis": "x", "value": x}},
                {"type": "abs", "data": {"axis": "y", "value": y}}]
        self.command("input-send-event", events=move)
        time.sleep(0.2)
        for _ in range(times):
            for down in (True, False):
                self.command("input-send-event",
                             events=[{"type": "btn", "data": {"button": "left", "down": down}}])
                time.sleep(0.06)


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
            self.qmp.tap(self.scr, FEED_MODE)  # the keypad works in the Num mode
            time.sleep(1)
            self.qmp.tap(self.scr, SAVE)
            time.sleep(1)
            self.qmp.tap(self.scr, DIGIT_1)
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
        self.qmp.tap(self.scr, SAVE)
        time.sleep(1)
        self.qmp.tap(self.scr, DIGIT_1)
        self.wait_line(cursor, "slot 1 saved")

    def hole_circle(self):
        """The open hole circle on the display (QMP's screendump) is what the X
        server holds for its window (xwd -id in the guest)."""
        self.qmp.tap(self.scr, CLEAR)
        time.sleep(1)
        self.qmp.tap(self.scr, DIGIT_4)
        time.sleep(1)
        self.qmp.tap(self.scr, X_BOX, times=2)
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
        self.qmp.tap(self.scr, HOLE_CIRCLE_EXIT)
        time.sleep(1)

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
        self.qmp.tap(self.scr, CLOCK, times=2)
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
                 ("kiosk up, no controller", self.start_without_controller),
                 ("controller", self.controller), ("journal", self.journal_lines),
                 ("warnings", self.warnings), ("hole circle", self.hole_circle),
                 ("debconf", self.debconf), ("crash", self.crash),
                 ("double tap", self.double_tap), ("stop", self.stop),
                 ("restart", self.restart), ("hang", self.hang),
                 ("upgrade", self.upgrade), ("purge", self.purge)]
        for name, fn in steps:
            self.phase(name, fn)
        log("phases: " + ", ".join(f"{n} {s:.0f} s" for n, s in self.phases))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--qemu-pid", type=int, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--upgrade-version", required=True)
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
