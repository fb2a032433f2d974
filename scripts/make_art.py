#!/usr/bin/env python3
"""Draws the plug-ins' 80 x 60 icons and the three sample pictures.

The outputs are committed; run this again only to change the artwork.
Icons are 24-bit BMP files (bottom row first, 240 bytes per row), which the
resource compiler stores as the bitmap resource "_1PICON1"."""

import math
import os
import random
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 80, 60


def write_bmp24(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y counted from the top of the picture."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + data)


def write_png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(v)))


def mix(a, b, t):
    return tuple(clamp(a[i] + (b[i] - a[i]) * t) for i in range(3))


# Two little "frames", a warm one and a cool one, that every icon moves between.
WARM = (236, 150, 40)
COOL = (40, 90, 200)


def icon_mixfade(x, y):
    return mix(WARM, COOL, x / (W - 1))


def icon_iris(x, y):
    d = math.hypot((x - 40) / 1.3, y - 30)
    return mix(COOL, WARM, min(1.0, max(0.0, (d - 14) / 5)))


def icon_greymatte(x, y):
    grey = clamp(255 * x / (W - 1))
    return (grey, grey, grey) if y < 20 else (WARM if x > 30 + (y - 20) else COOL)


def icon_glowfade(x, y):
    glow = math.exp(-((x - 25) ** 2 + (y - 25) ** 2) / 90) + math.exp(-((x - 58) ** 2 + (y - 38) ** 2) / 60)
    return mix(COOL, (255, 240, 180), min(1.0, glow))


_dots = random.Random(7)
_scatter = [[_dots.random() for _ in range(W)] for _ in range(H)]


def icon_scatter(x, y):
    return COOL if _scatter[y][x] < x / (W - 1) else WARM


def sample_in(x, y, w=640, h=360):
    # A warm evening: sky gradient, sun, and dark hills.
    sky = mix((250, 180, 90), (120, 60, 140), y / h)
    sun = math.hypot(x - 0.7 * w, y - 0.45 * h) < 0.12 * h
    hill = y > h * (0.72 + 0.08 * math.sin(x / w * 7.0))
    if hill:
        return mix((40, 30, 50), (10, 10, 20), (y - 0.6 * h) / (0.4 * h))
    return (255, 235, 160) if sun else sky


def sample_out(x, y, w=640, h=360):
    # A cool day: checker floor below a blue sky with soft bands.
    if y > h * 0.55:
        cell = ((x // 40) + (int((y - h * 0.55) // 24))) % 2
        return (200, 210, 220) if cell else (60, 90, 130)
    band = 0.5 + 0.5 * math.sin(y / 18.0)
    return mix((90, 160, 235), (170, 210, 250), band)


_stones = random.Random(11)
STONE = 12  # the mosaic's grid: one stone near each point of it, jittered
_seeds = {(i, j): (i * STONE + _stones.uniform(0, STONE), j * STONE + _stones.uniform(0, STONE),
                   _stones.uniform(0.25, 1.0), _stones.choice(((214, 120, 80), (120, 150, 190), (200, 190, 150),
                                                               (110, 160, 100), (230, 230, 225))))
          for i in range(-1, 640 // STONE + 2) for j in range(-1, 360 // STONE + 2)}


def sample_detail(x, y):
    # A mosaic of small stones, each of its own colour and shade, in dark grout,
    # each lit from the top left: fine detail everywhere, so that a dissolve
    # scatters where a smooth picture would show a wipe.
    i, j = int(x // STONE), int(y // STONE)
    near = sorted((math.hypot(x - seed[0], y - seed[1]), seed)
                  for seed in (_seeds[(i + di, j + dj)] for di in (-1, 0, 1) for dj in (-1, 0, 1)))
    (d0, (sx, sy, shade, colour)), (d1, _) = near[0], near[1]
    if d1 - d0 < 1.6:
        return (38, 32, 30)
    light = 1.15 - 0.02 * (x - sx + y - sy + STONE)
    return tuple(clamp(c * shade * light) for c in colour)


def main():
    for name, fn in (("mixfade", icon_mixfade), ("iris", icon_iris), ("greymatte", icon_greymatte),
                     ("glowfade", icon_glowfade), ("scatter", icon_scatter)):
        folder = os.path.join(ROOT, name)
        os.makedirs(folder, exist_ok=True)
        write_bmp24(os.path.join(folder, "icon.bmp"), W, H, fn)
    samples = os.path.join(ROOT, "samples")
    os.makedirs(samples, exist_ok=True)
    write_png(os.path.join(samples, "in.png"), 640, 360, sample_in)
    write_png(os.path.join(samples, "out.png"), 640, 360, sample_out)
    write_png(os.path.join(samples, "detail.png"), 640, 360, sample_detail)


if __name__ == "__main__":
    main()
