#!/usr/bin/env python3
"""screen-png.py SCREEN OUT.png LEFT TOP WIDTH HEIGHT: the part of an Xvfb
screen's memory (the XWD image -fbdir keeps: 24-bit colour in 32-bit pixels,
blue first) at LEFT, TOP, as a PNG. What the screen shows, as an operator
sees it; no client's grab."""
import struct
import sys
import zlib

screen, out = sys.argv[1], sys.argv[2]
left, top, width, height = (int(a) for a in sys.argv[3:7])
data = open(screen, "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, depth, order, step, line, ncolors = h[0], h[3], h[7], h[11] // 8, h[12], h[19]
assert depth == 24 and order == 0 and step == 4, h
pixels = data[header_size + ncolors * 12:]
rows = []
for y in range(top, top + height):
    row = pixels[y * line + left * step:y * line + (left + width) * step]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
    rows.append(b"\0" + bytes(rgb))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(out, "wb").write(png)
