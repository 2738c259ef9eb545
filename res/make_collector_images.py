#!/usr/bin/env python3
"""Draws the collector's toolbar strip (CollectorTool.bmp, nine 16x16
pictures on magenta, the transparent colour) and its small window icon
(Collector.ico)."""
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
RED = (200, 0, 0)
YELLOW = (240, 200, 40)
BROWN = (150, 90, 30)


class Canvas:
    def __init__(self, w=16, h=16, bg=MAGENTA):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge:
                    self.set(x, y, edge)
                elif fill:
                    self.set(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.set(x, y, fill)
                    if edge and d > (r - 1) * (r - 1):
                        self.set(x, y, edge)


def page(c, lines=True):
    c.rect(3, 1, 12, 14, WHITE, GREY)
    if lines:
        for y in (4, 6, 8, 10, 12):
            c.hline(5, 10, y, BLACK if y != 12 else GREY)


def text_pane():
    c = Canvas()
    page(c)
    return c


def output_pane():
    c = Canvas()
    page(c, lines=False)
    # a little picture on the page: sky, sun, hill
    c.rect(5, 3, 10, 8, SKY, BLUE)
    c.set(9, 4, YELLOW)
    c.hline(6, 9, 7, GREEN)
    c.hline(7, 8, 6, GREEN)
    for y in (10, 12):
        c.hline(5, 10, y, BLACK)
    return c


def script_pane():
    c = Canvas()
    page(c, lines=False)
    # "{ }"
    for x, y in ((6, 4), (5, 5), (5, 6), (4, 7), (5, 8), (5, 9), (6, 10)):
        c.set(x, y, BLUE)
    for x, y in ((9, 4), (10, 5), (10, 6), (11, 7), (10, 8), (10, 9), (9, 10)):
        c.set(x, y, BLUE)
    c.hline(5, 10, 12, GREY)
    return c


def clean():
    c = Canvas()
    # a broom: handle and bristles
    for i in range(7):
        c.set(11 - i, 1 + i, BROWN)
        c.set(12 - i, 1 + i, BROWN)
    c.rect(2, 8, 8, 10, YELLOW, BROWN)
    for x in range(1, 9, 2):
        c.vline(x, 11, 14, YELLOW)
    return c


def save():
    c = Canvas()
    c.rect(1, 1, 14, 14, BLUE, BLACK)
    c.rect(4, 2, 11, 6, WHITE, None)
    c.rect(4, 9, 11, 13, LIGHT, None)
    c.rect(8, 10, 9, 12, BLUE, None)
    return c


def transparent():
    c = Canvas()
    c.rect(1, 1, 9, 9, LIGHT, GREY)
    for y in range(6, 15):
        for x in range(6, 15):
            if (x + y) % 2 == 0:
                c.set(x, y, WHITE)
            else:
                c.set(x, y, SKY)
    c.rect(6, 6, 14, 14, None, BLUE)
    return c


def run_script():
    c = Canvas()
    for x in range(4, 13):
        h = (x - 4) // 1
        top, bottom = 2 + h // 2, 13 - h // 2
        if top <= bottom:
            c.vline(x, top, bottom, GREEN)
    c.vline(4, 2, 13, BLACK)
    return c


def open_selected():
    c = Canvas()
    c.rect(1, 3, 8, 12, WHITE, GREY)
    for y in (5, 7, 9):
        c.hline(3, 6, y, BLACK)
    # arrow to the right
    c.hline(8, 12, 8, BLUE)
    c.hline(8, 12, 7, BLUE)
    for i in range(4):
        c.vline(11 + i, 4 + i, 11 - i, BLUE)
    return c


def open_line():
    c = Canvas()
    c.disc(7.5, 7.5, 7, SKY, BLUE)
    c.hline(1, 14, 7, BLUE)
    c.hline(2, 13, 4, BLUE)
    c.hline(2, 13, 11, BLUE)
    c.vline(7, 1, 14, BLUE)
    for y in range(2, 14):
        dx = 3 if 4 <= y <= 11 else 2
        c.set(7 - dx, y, BLUE)
        c.set(8 + dx, y, BLUE)
    return c


IMAGES = [text_pane, output_pane, script_pane, clean, save, transparent, run_script, open_selected, open_line]


def rows_bgr(canvases):
    """Bottom-up rows of the strip, 24-bit, padded to four bytes."""
    w = 16 * len(canvases)
    out = b""
    for y in range(15, -1, -1):
        row = b""
        for cv in canvases:
            for x in range(16):
                r, g, b = cv.px[y][x]
                row += bytes((b, g, r))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        out += row
    return w, out


def write_bmp(path, canvases):
    w, pixels = rows_bgr(canvases)
    header = struct.pack("<IiiHHIIiiII", 40, w, 16, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


def write_ico(path, canvas):
    # One 16x16 image, 32-bit with alpha, plus the AND mask.
    xor = b""
    mask_rows = []
    for y in range(15, -1, -1):
        bits = 0
        for x in range(16):
            r, g, b = canvas.px[y][x]
            clear = (r, g, b) == MAGENTA
            xor += bytes((b, g, r, 0 if clear else 255))
            bits = (bits << 1) | (1 if clear else 0)
        mask_rows.append(struct.pack(">H", bits) + b"\0\0")
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def main():
    canvases = [make() for make in IMAGES]
    write_bmp(os.path.join(HERE, "CollectorTool.bmp"), canvases)
    write_ico(os.path.join(HERE, "Collector.ico"), text_pane())


if __name__ == "__main__":
    main()
