#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: well-formed inputs of every kind each
target takes, from which the fuzzer starts. Usage: make_seeds.py OUT SAMPLES,
SAMPLES being the picture files tests/native/make_image_samples.sh wrote."""

import os
import shutil
import struct
import sys

out, samples = sys.argv[1], sys.argv[2]


def write(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def keyframe_block(parameters, floats):
    """A key-frame block: header word, count, then each parameter's keys."""
    data = struct.pack("<ii", 0, len(parameters))
    for keys in parameters:
        data += struct.pack("<i", len(keys))
        for time, value in keys:
            data += struct.pack("<if" if floats else "<ii", time, value)
    return data


IRIS = keyframe_block([[(0, -30), (1000, 0)], [(0, 30), (1000, 0)], [(0, 0), (500, 30), (1000, 50)],
                       [(0, 0), (1000, 10)], [(0, 0), (1000, 50)], [(0, 0), (1000, 45)]], True)
IRIS_EARLY_KEY = keyframe_block([[(0, 0), (1000, 0)], [(0, 0), (1000, 0)], [(300, 0), (1000, 50)],
                                 [(0, 0), (1000, 0)], [(0, 0), (1000, 0)], [(0, 0), (1000, 0)]], True)
SCATTER = keyframe_block([[(0, 255), (1000, 0)]], False)

# Pictures of every kind, as the media library and the preview read them.
pictures = sorted(f for f in os.listdir(samples) if not f.endswith(".rgba") and f != "source20.png")
for name in pictures:
    with open(os.path.join(samples, name), "rb") as f:
        data = f.read()
    write("image_files", name, data)
    write("picture", name, data)
    if name.endswith((".bmp", ".pgm", ".ppm", ".tga")):
        write("image_readers", name, b"\x00" + data)
    if name.startswith("oriented"):
        write("image_readers", "orientation_" + name, b"\x2b" + data)

# Frames of a few sizes, times and flags, with the iris's and the dissolve's blocks.
for i, (flags, rows, columns, position, duration, block) in enumerate([
        (0, 17, 33, 3, 10, IRIS), (3, 24, 70, 0, 1, IRIS), (1, 9, 9, 9, 10, IRIS_EARLY_KEY),
        (0, 12, 40, 5, 10, SCATTER), (3, 7, 65, 2, 4, SCATTER)]):
    header = struct.pack("<BBBiif", flags, rows, columns, position, duration, 0.25)
    write("keyframe_render", "block%d" % i, header + block)

for i, text in enumerate(["Radius=0:0,500:30,1000:50", "Center, X=0:-30,1000:0", "Threshold=0:255,1000:0",
                          "angle=0:0,250:90.5,1000:360", "Blend=0:1e-3,1000:150"]):
    write("key_list", "list%d" % i, text.encode())

# Settings blocks: the first byte picks the check (low two bits) and, for the
# preview's, the plug-in (the rest).
write("settings", "iris", b"\x00" + IRIS)
write("settings", "scatter", b"\x04" + SCATTER)
write("settings", "luma_fade", b"\x01" + bytes([1, 0, 0, 0]))
write("settings", "luma_fade_preview", b"\x08" + bytes([0, 1, 0, 0]))
matte = bytes([1, 0]) + b"C:\\mattes\\control.png".ljust(302, b"\x00")
write("settings", "matte", b"\x02" + matte)
write("settings", "matte_preview", b"\x0c" + matte)
control = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 8, 0, 8, 0, 0, 2, 0) + bytes([0, 0, 0, 0, 255, 255, 255, 0])
write("settings", "control_image", b"\x03" + control + bytes([0, 1, 1, 0, 1, 0, 0, 1]))

for i, words in enumerate([
        ["--in", "in.png", "--out", "out.png", "--output", "frames", "--frames", "12"],
        ["--key", "Radius=0:0,1000:50", "--key", "Blend=0:0,1000:5", "--size", "64x36", "--fps", "25"],
        ["--source", "in", "--direction", "white-to-black", "--sheet-columns", "4", "--interlaced", "top-first"],
        ["--edge", "hard", "--control", "matte.bmp", "--fit", "refuse", "--movie", "m.mp4"]]):
    write("command_line", "words%d" % i, b"\x00".join(w.encode() for w in words))
