#!/usr/bin/env python3
"""Draws the program's icons (16 x 16 and 32 x 32, 32-bit with alpha) into .ico files."""
import struct
import sys


def bitmap(size, pixel):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, an all-clear AND mask."""
    rows = []
    for y in range(size - 1, -1, -1):
        rows.append(b"".join(struct.pack("<BBBB", *pixel(x / size, y / size)) for x in range(size)))
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * size


def write_icon(path, pixel):
    images = [bitmap(s, pixel) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def clear():
    return (0, 0, 0, 0)


def globe(b, g, r):
    """A round disc with a light band across it: the program and its tray icon."""
    def pixel(x, y):
        dx, dy = x - 0.5 + 1 / 64, y - 0.5 + 1 / 64
        d = dx * dx + dy * dy
        if d > 0.2:
            return clear()
        if abs(dy) < 0.07 or abs(dx) < 0.05:
            return (240, 240, 240, 255)
        return (b, g, r, 255)
    return pixel


def padlock(closed):
    """A padlock: shut and gold for a secure page, open and grey for the rest."""
    body = (40, 180, 230, 255) if closed else (150, 150, 150, 255)
    def pixel(x, y):
        if 0.15 <= x <= 0.85 and 0.45 <= y <= 0.9:
            return body
        cx = 0.5 if closed else 0.62
        dx, dy = x - cx, y - 0.42
        ring = dx * dx + dy * dy
        if 0.04 <= ring <= 0.1 and y <= 0.45:
            return (60, 60, 60, 255)
        return clear()
    return pixel


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_icon(folder + "/Korvalo.ico", globe(200, 110, 30))
    write_icon(folder + "/Tray.ico", globe(60, 150, 40))
    write_icon(folder + "/Secure.ico", padlock(True))
    write_icon(folder + "/Insecure.ico", padlock(False))
