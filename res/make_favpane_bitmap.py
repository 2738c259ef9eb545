#!/usr/bin/env python3
"""Draws res/FavPane.bmp, the toolbar of the side bar's Favorites page: Add,
Organize and FolderOnly, 16 x 16 each, 24-bit, magenta (0xFF00FF) where they
are transparent. Run by hand after a change; the bitmap is committed.

    res/make_favpane_bitmap.py
"""
import math
import os

from bmp24 import write_bmp

MAGENTA = (255, 0, 255)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "FavPane.bmp")


def inside(polygon, x, y):
    """Even-odd rule at the pixel's centre."""
    px, py, hit = x + 0.5, y + 0.5, False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.pi / 2 + i * math.pi / 5
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return points


STAR = star_points(7.0, 7.5, 7.0, 2.9)


def star(x, y):
    """A yellow star with a darker rim: the favorite."""
    if inside(STAR, x, y):
        edge = not all(inside(STAR, x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return (200, 140, 10) if edge else (250, 205, 40)
    return MAGENTA


def add(x, y):
    """The star with a green plus at the lower right."""
    if (13 >= x >= 9 and y == 12) or (x == 11 and 10 <= y <= 14):
        return (30, 150, 40)
    if (14 >= x >= 8 and 11 <= y <= 13) or (10 <= x <= 12 and 9 <= y <= 15):
        return (255, 255, 255)
    return star(x, y)


def folder(x, y):
    if 1 <= x <= 6 and 3 <= y <= 4:
        return (220, 170, 40)
    if 1 <= x <= 14 and 5 <= y <= 13:
        if x in (1, 14) or y in (5, 13):
            return (170, 120, 20)
        return (240, 200, 70)
    return MAGENTA


def organize(x, y):
    """A folder with lines on it: favorites put in order."""
    if 4 <= x <= 11 and y in (7, 9, 11):
        return (60, 80, 160)
    return folder(x, y)


def folder_only(x, y):
    """Two folders, one behind the other."""
    if 4 <= x and 2 <= y <= 10 and folder(x - 3, y + 3) != MAGENTA:
        if folder(x, y) == MAGENTA:
            return (200, 150, 40)
    return folder(x, y)


if __name__ == "__main__":
    write_bmp(OUT, [add, organize, folder_only])
