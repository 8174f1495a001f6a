#!/usr/bin/env python3
"""Seeds for fuzz_status_receive that replay what the safety monkey's
controller double sends: moving positions, running flags, error codes, a
single contrary spindle flag, garbage from the controller and a stranger,
and silences longer than the link's patience, between 50 ms ticks, in
the target's own input layout (datagrams from the front, the operation
bytes from the back).

    monkey_seeds.py OUT_DIR COUNT

scripts/fuzz.sh --merge keeps those that reach something new."""
import os, random, struct, sys

OP_RECEIVE, OP_STRANGER, OP_TICK = 0, 2, 4

def frame(pos, error, spindle, feed):
    f = bytearray(91)
    f[0] = 0xAA
    for i, p in enumerate(pos):
        f[1 + 4 * i:5 + 4 * i] = struct.pack('<i', p)
    f[25], f[26], f[27] = error, spindle, feed
    return bytes(f)

def random_length(data):
    # FuzzedDataProvider::ConsumeRandomLengthString: '\\' doubled, '\\' + other ends it.
    return data.replace(b'\\', b'\\\\') + b'\\x'

def one(rng, ms):
    front, back = bytearray(), []
    pos, error, spindle, feed = [0] * 6, 0, 0, 0
    next_tick = next_status = next_event = silent_until = 0
    for now in range(ms):
        if now >= next_tick:
            back.append(OP_TICK); next_tick += 50
        if now >= next_event:
            next_event = now + rng.randint(200, 3000)
            what = rng.randint(0, 99)
            if what < 8:
                silent_until = now + rng.randint(1200, 3500)
            elif what < 20:
                spindle = 0 if spindle == 1 else 1
            elif what < 32:
                feed = 0 if feed == 1 else 1
            elif what < 40:
                error = 0 if rng.random() < 0.5 else rng.randint(1, 255)
            elif what < 60:
                size = rng.randint(0, 120) if rng.random() < 0.5 else rng.randint(0, 181)
                junk = bytes(rng.randint(0, 255) for _ in range(size))
                if rng.random() < 0.7:
                    back += [OP_RECEIVE, 0]; front += random_length(junk)
                else:
                    back += [OP_STRANGER, 1]; front += random_length(junk)
            elif what < 65:
                back += [OP_RECEIVE, 1]; front += frame(pos, error, 0 if spindle == 1 else 1, feed)
        if now >= silent_until and now >= next_status:
            for i in range(6):
                if rng.random() < 0.3:
                    pos[i] += rng.randint(-500, 500)
            back += [OP_RECEIVE, 1]; front += frame(pos, error, spindle, feed)
            next_status = now + rng.randint(30, 60)
    return bytes(front) + bytes(reversed(back))

out, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261218)
for n in range(count):
    data = one(rng, rng.randint(2000, 6000))
    with open(os.path.join(out, 'monkey-%03d' % n), 'wb') as f:
        f.write(data)
