#!/usr/bin/env python3
"""Draws the Folder page's toolbar picture (FolderPane.bmp, one 13x15
refresh picture on magenta, the transparent colour)."""
import os
import struct

from make_collector_images import GREEN, Canvas

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 13, 15


def refresh():
    c = Canvas(WIDTH, HEIGHT)
    # A ring broken at the upper right, its end an arrow head.
    cx, cy = 6.0, 7.5
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if 3.0 ** 2 <= d <= 5.2 ** 2 and not (x >= 7 and y <= 6):
                c.set(x, y, GREEN)
    # The arrow head, pointing up, on the ring's right end.
    for i in range(4):
        c.hline(9 - i, 9 + i, 3 + i, GREEN)
    return c


def write_bmp(path, canvas):
    stride = (canvas.w * 3 + 3) & ~3
    pixels = b""
    for y in range(canvas.h - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for r, g, b in canvas.px[y])
        pixels += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


def main():
    write_bmp(os.path.join(HERE, "FolderPane.bmp"), refresh())


if __name__ == "__main__":
    main()
