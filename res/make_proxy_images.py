#!/usr/bin/env python3
"""Draws the proxy dialog's category pictures (ProxyCategory.bmp, two 16x16
pictures on magenta, the transparent colour): 0 a web or translation
category (a globe), 1 a proxy-server category (a server box)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
BLUE = (0, 64, 192)
SKY = (96, 160, 240)
GREEN = (0, 150, 0)


def canvas():
    return [[MAGENTA] * 16 for _ in range(16)]


def globe():
    c = canvas()
    for y in range(16):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 49:
                c[y][x] = SKY
                if d > 36:
                    c[y][x] = BLUE
    # land and the lines of the globe
    for y, x0, x1 in ((4, 4, 7), (5, 3, 8), (6, 4, 7), (9, 9, 12), (10, 8, 11), (11, 9, 10)):
        for x in range(x0, x1 + 1):
            c[y][x] = GREEN
    for x in range(2, 14):
        if c[8][x] != MAGENTA:
            c[8][x] = WHITE if c[8][x] == SKY else c[8][x]
    for y in range(2, 14):
        if c[y][8] == SKY:
            c[y][8] = WHITE
    return c


def server():
    c = canvas()
    for y in range(1, 15):
        for x in range(3, 13):
            edge = y in (1, 14) or x in (3, 12)
            c[y][x] = BLACK if edge else LIGHT
    for top in (3, 7, 11):
        for x in range(5, 11):
            c[top][x] = GREY
        c[top][10] = GREEN
    return c


def write_bmp(path, canvases):
    w = 16 * len(canvases)
    rows = []
    for y in reversed(range(16)):
        row = b""
        for c in canvases:
            for r, g, b in c[y]:
                row += bytes((b, g, r))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(row)
    pixels = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 16, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


if __name__ == "__main__":
    write_bmp(os.path.join(HERE, "ProxyCategory.bmp"), [globe(), server()])
