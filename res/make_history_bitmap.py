#!/usr/bin/env python3
"""Draws res/History.bmp, the images of the side bar's History tree: a day or
week group (a calendar leaf), a site folder, a page and an open site folder,
16 x 16 each, 24-bit, magenta (0xFF00FF) where they are transparent. Run by
hand after a change; the bitmap is committed.

    res/make_history_bitmap.py
"""
import os

from bmp24 import write_bmp

MAGENTA = (255, 0, 255)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "History.bmp")


def day(x, y):
    """A calendar leaf: a red band with two rings above a white page of days."""
    if x in (5, 10) and 1 <= y <= 3:
        return (90, 90, 90)
    if not (2 <= x <= 13 and 2 <= y <= 14):
        return MAGENTA
    if x in (2, 13) or y in (2, 14):
        return (80, 80, 100)
    if y <= 5:
        return (200, 50, 40)
    if y in (8, 11) and x % 3 == 1:
        return (60, 60, 140)
    return (255, 255, 255)


def folder(x, y):
    if 1 <= x <= 6 and 3 <= y <= 4:
        return (220, 170, 40)
    if 1 <= x <= 14 and 5 <= y <= 13:
        if x in (1, 14) or y in (5, 13):
            return (170, 120, 20)
        return (240, 200, 70)
    return MAGENTA


def page(x, y):
    """A page with a folded corner and lines of text."""
    if not (3 <= x <= 12 and 1 <= y <= 14):
        return MAGENTA
    if x >= 9 and y <= 4:
        # the folded corner
        if x - 9 > y - 1:
            return MAGENTA
        if x - 9 == y - 1 or x == 9 or y == 4:
            return (100, 100, 120)
        return (210, 210, 225)
    if x in (3, 12) or y in (1, 14):
        return (100, 100, 120)
    if y in (6, 8, 10, 12) and 5 <= x <= 10:
        return (40, 90, 170)
    return (255, 255, 255)


def open_folder(x, y):
    """The folder with its front swung down."""
    if 1 <= x <= 6 and 3 <= y <= 4:
        return (220, 170, 40)
    if 1 <= x <= 13 and 5 <= y <= 7:
        return (170, 120, 20) if x in (1, 13) or y == 5 else (250, 235, 190)
    if 8 <= y <= 13:
        left = 1 + (13 - y) // 2
        right = 14 + (13 - y) // 2 - 2
        if left <= x <= right:
            if x in (left, right) or y in (8, 13):
                return (170, 120, 20)
            return (245, 210, 90)
    return MAGENTA


if __name__ == "__main__":
    write_bmp(OUT, [day, folder, page, open_folder])
