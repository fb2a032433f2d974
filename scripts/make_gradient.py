#!/usr/bin/env python3
"""Writes the matte's default control image: an 8-bit grey BMP whose columns
run from black on the left to white on the right.

Usage: make_gradient.py OUTPUT.bmp [WIDTH HEIGHT]
"""
import struct
import sys


def gradient_bmp(width, height):
    row = bytes(x * 255 // (width - 1) for x in range(width))
    padding = b"\0" * (-width % 4)
    pixels = (row + padding) * height
    palette = b"".join(bytes((v, v, v, 0)) for v in range(256))
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return file_header + info_header + palette + pixels


def main():
    output = sys.argv[1]
    width, height = (int(v) for v in sys.argv[2:4]) if len(sys.argv) >= 4 else (256, 16)
    with open(output, "wb") as f:
        f.write(gradient_bmp(width, height))


if __name__ == "__main__":
    main()
