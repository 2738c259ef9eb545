#!/usr/bin/env python3
"""Draws the default skin's bitmaps (24-bit BMP strips, magenta where clear) into a folder.

    res/make_skin.py data/skin/default

The address, search and favorites bars draw their own bitmaps (Go.bmp,
SearchBar.bmp, FavBar.bmp); everything else of a skin is drawn here.
"""
import math
import struct
import sys

CLEAR = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y from the top."""
    row_size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# ---- glyphs: each takes (u, v) in 0..1 across the cell and says whether the point is ink

def arrow(direction):
    def ink(u, v):
        if direction in ("left", "right"):
            t = u if direction == "right" else 1 - u
            return (0.2 <= t <= 0.55 and 0.4 <= v <= 0.6) or (0.5 <= t <= 0.85 and abs(v - 0.5) <= 0.85 - t)
        t = v if direction == "down" else 1 - v
        return (0.2 <= t <= 0.55 and 0.4 <= u <= 0.6) or (0.5 <= t <= 0.85 and abs(u - 0.5) <= 0.85 - t)
    return ink


def cross(u, v):
    return 0.15 <= u <= 0.85 and 0.15 <= v <= 0.85 and (abs(u - v) < 0.12 or abs(u + v - 1) < 0.12)


def ring(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    return 0.22 <= d <= 0.36 and not (u > 0.5 and v < 0.5 and abs(u - 0.5) < 0.1)


def house(u, v):
    roof = v <= 0.5 and abs(u - 0.5) <= v and v >= 0.12
    body = 0.5 < v <= 0.88 and 0.25 <= u <= 0.75 and not (0.42 <= u <= 0.58 and v > 0.65)
    return roof or body


def page(u, v):
    return 0.25 <= u <= 0.75 and 0.12 <= v <= 0.88 and (u < 0.3 or u > 0.7 or v < 0.17 or v > 0.83 or
                                                         (0.4 <= v <= 0.44 or 0.55 <= v <= 0.59 or 0.7 <= v <= 0.74))


def star(u, v):
    a = math.atan2(v - 0.5, u - 0.5)
    r = math.hypot(u - 0.5, v - 0.5)
    return r <= 0.18 + 0.2 * abs(math.cos(2.5 * a))


def folder(u, v):
    return (0.12 <= u <= 0.88 and 0.35 <= v <= 0.82) or (0.12 <= u <= 0.45 and 0.25 <= v <= 0.36)


def disc(u, v):
    return math.hypot(u - 0.5, v - 0.5) <= 0.32


def bars(u, v):
    return 0.15 <= u <= 0.85 and any(a <= v <= a + 0.1 for a in (0.22, 0.45, 0.68))


def square(u, v):
    return 0.22 <= u <= 0.78 and 0.22 <= v <= 0.78


def low_bar(u, v):
    return 0.2 <= u <= 0.8 and 0.66 <= v <= 0.8


def framed_cross(u, v):
    frame = 0.1 <= u <= 0.9 and 0.1 <= v <= 0.9 and (u < 0.18 or u > 0.82 or v < 0.18 or v > 0.82)
    return frame or (0.3 <= u <= 0.7 and 0.3 <= v <= 0.7 and (abs(u - v) < 0.09 or abs(u + v - 1) < 0.09))


def plus(u, v):
    return (0.42 <= u <= 0.58 and 0.15 <= v <= 0.85) or (0.42 <= v <= 0.58 and 0.15 <= u <= 0.85)


def letter_t(u, v):
    return (0.15 <= u <= 0.85 and 0.15 <= v <= 0.3) or (0.42 <= u <= 0.58 and 0.15 <= v <= 0.85)


def diamond(u, v):
    return abs(u - 0.5) + abs(v - 0.5) <= 0.36


GLYPHS = [arrow("left"), arrow("right"), cross, ring, house, bars, star, page, letter_t, plus,
          square, square, ring, page, letter_t, arrow("up"), bars, disc, disc, cross,
          page, folder, cross, folder, star, diamond, arrow("down"), arrow("left"), page, page,
          bars, cross, ring, disc, folder, disc, plus, page, cross, page]

PALETTE = [(40, 110, 200), (40, 150, 70), (200, 50, 40), (220, 140, 30), (120, 70, 170), (30, 150, 160),
           (180, 60, 130), (90, 90, 90)]


def grey(rgb):
    g = (rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) // 100
    g = 100 + g * 100 // 255
    return (g, g, g)


def strip(count, cell_w, cell_h, glyph_of, colour_of):
    """A strip of count cells; glyph_of(i) and colour_of(i) choose each cell's picture."""
    def pixel(x, y):
        i = x // cell_w
        if i >= count:
            return CLEAR
        u = (x % cell_w + 0.5) / cell_w
        v = (y + 0.5) / cell_h
        return colour_of(i) if glyph_of(i)(u, v) else CLEAR
    return count * cell_w, cell_h, pixel


def toolbar(size, coloured):
    def colour(i):
        c = PALETTE[i % len(PALETTE)]
        return c if coloured else grey(c)
    return strip(40, size, size, lambda i: GLYPHS[i], colour)


def main(folder_path):
    out = folder_path.rstrip("/") + "/"
    for size in (24, 16):
        write_bmp(out + "MainTool%d.bmp" % size, *toolbar(size, True))
        write_bmp(out + "MainToolGray%d.bmp" % size, *toolbar(size, False))
    # The System Bar's buttons: minimize, restore, close, close all, next and previous page.
    system = [low_bar, square, cross, framed_cross, arrow("right"), arrow("left")]
    write_bmp(out + "SystemBar.bmp", *strip(6, 16, 16, lambda i: system[i], lambda i: (60, 60, 60)))
    menu = [page, folder, star, disc, ring, bars, plus, cross, diamond, letter_t, square]
    write_bmp(out + "MainMenu.bmp",
              *strip(34, 16, 16, lambda i: menu[i % len(menu)], lambda i: PALETTE[(i + 3) % len(PALETTE)]))
    # Tab images: loading stages, locked, protected, read, marked and the close glyph.
    tabs = [ring, ring, ring, disc, square, diamond, disc, star, cross, page, disc]
    tab_colours = [(200, 160, 40), (200, 120, 40), (200, 80, 40), (60, 160, 60), (120, 120, 120),
                   (170, 60, 60), (60, 60, 170), (90, 90, 90), (150, 40, 40), (40, 120, 160), (200, 60, 150)]
    write_bmp(out + "TaskBar.bmp", *strip(11, 11, 16, lambda i: tabs[i], lambda i: tab_colours[i]))
    status = [disc, cross, ring, square, star, bars, page, plus]
    write_bmp(out + "StatusTool.bmp", *strip(8, 12, 12, lambda i: status[i], lambda i: PALETTE[i]))

    # Eight frames of a turning dot around a ring.
    def anim(i):
        def ink(u, v):
            a = 2 * math.pi * i / 8
            cx, cy = 0.5 + 0.28 * math.cos(a), 0.5 + 0.28 * math.sin(a)
            return math.hypot(u - cx, v - cy) <= 0.16 or 0.26 <= math.hypot(u - 0.5, v - 0.5) <= 0.3
        return ink
    write_bmp(out + "MainAnimIcon.bmp", *strip(8, 16, 16, anim, lambda i: (40, 110, 200)))

    # The bands' background: a soft vertical shade.
    def background(x, y):
        s = 236 - y // 6
        return (s, s, min(255, s + 6))
    write_bmp(out + "BackGround.bmp", 64, 64, background)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
