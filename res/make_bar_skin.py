#!/usr/bin/env python3
"""Draws the address and search bars' bitmaps of the default skin: strips of
16 x 16 pictures, 24-bit, magenta (0xFF00FF) where they are transparent.

    res/make_bar_skin.py data/skin/default
"""
import sys

from bmp24 import write_bmp

MAGENTA = (255, 0, 255)


def disc(cx, cy, r2, x, y):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r2


def go_arrow(x, y):
    """A green arrow pointing right."""
    if 2 <= x <= 8 and 6 <= y <= 9:
        return (40, 160, 60)
    if 8 <= x <= 13 and abs(y - 7.5) <= 13 - x:
        return (40, 160, 60)
    return MAGENTA


def folder(x, y):
    if 1 <= x <= 6 and 3 <= y <= 4:
        return (220, 170, 40)
    if 1 <= x <= 14 and 5 <= y <= 13:
        return (240, 200, 70) if y > 5 else (200, 150, 30)
    return MAGENTA


def page(x, y):
    """A white page with blue lines: an address in the history."""
    if 3 <= x <= 12 and 1 <= y <= 14:
        if x in (3, 12) or y in (1, 14):
            return (90, 90, 110)
        if y % 3 == 0 and 5 <= x <= 10:
            return (60, 100, 200)
        return (255, 255, 255)
    return MAGENTA


def magnifier(x, y):
    if disc(6, 6, 16, x, y) and not disc(6, 6, 6, x, y):
        return (50, 70, 120)
    if disc(6, 6, 6, x, y):
        return (190, 220, 250)
    if 9 <= x <= 14 and abs((x - 9) - (y - 9)) <= 1 and y >= 9:
        return (120, 80, 40)
    return MAGENTA


def small_magnifier(x, y):
    if disc(7, 7, 12, x, y) and not disc(7, 7, 4, x, y):
        return (90, 110, 150)
    if 10 <= x <= 13 and abs(x - y) <= 1 and y >= 10:
        return (90, 110, 150)
    return MAGENTA


def highlighter(x, y):
    """A yellow marker stroke under a pen."""
    if 12 <= y <= 14 and 1 <= x <= 14:
        return (255, 240, 60)
    if 4 <= x <= 11 and abs((x - 4) - (11 - y)) <= 1 and y <= 11:
        return (200, 60, 60)
    return MAGENTA


def find_in_page(x, y):
    if 1 <= x <= 9 and 1 <= y <= 14 and (x in (1, 9) or y in (1, 14)):
        return (90, 90, 110)
    if 2 <= x <= 8 and 2 <= y <= 13:
        return (255, 255, 255)
    if disc(10, 9, 9, x, y):
        return (50, 70, 120)
    if 12 <= x <= 15 and x - y == 0:
        return (120, 80, 40)
    return MAGENTA


if __name__ == "__main__":
    folder_path = sys.argv[1] if len(sys.argv) > 1 else "."
    write_bmp(folder_path + "/Go.bmp", [go_arrow])
    write_bmp(folder_path + "/FavBar.bmp", [folder, page])
    write_bmp(folder_path + "/SearchBar.bmp", [magnifier, small_magnifier, highlighter, find_in_page])
