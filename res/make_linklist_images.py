#!/usr/bin/env python3
"""Draws the link list's toolbar strip (LinkListTool.bmp, eleven 16x16
pictures on magenta, the transparent colour) and its window icon
(LinkList.ico)."""
import os

from make_collector_images import BLACK, BLUE, GREEN, GREY, RED, SKY, WHITE, YELLOW, Canvas, write_bmp, write_ico

HERE = os.path.dirname(os.path.abspath(__file__))


def box(c, y, ticked):
    c.rect(1, y, 5, y + 4, WHITE, GREY)
    if ticked:
        c.set(2, y + 2, BLACK)
        c.set(3, y + 3, BLACK)
        c.set(4, y + 1, BLACK)
    c.hline(7, 14, y + 2, BLUE)


def rows(pattern):
    c = Canvas()
    for i, ticked in enumerate(pattern):
        box(c, 1 + 5 * i, ticked)
    return c


def arrow(up):
    c = rows((False, False, False))
    for i in range(4):
        y = 3 + i if up else 12 - i
        c.hline(11 - i, 11 + i, y, RED)
    return c


def open_links():
    c = Canvas()
    c.rect(1, 3, 14, 13, WHITE, BLUE)
    c.hline(1, 14, 4, SKY)
    c.hline(1, 14, 5, SKY)
    for x, y in ((6, 11), (7, 10), (8, 9), (9, 8), (10, 7)):
        c.set(x, y, GREEN)
    c.hline(8, 10, 7, GREEN)
    c.vline(10, 7, 9, GREEN)
    return c


def cut():
    c = Canvas()
    for i in range(8):
        c.set(4 + i, 1 + i, GREY)
        c.set(11 - i, 1 + i, GREY)
    c.disc(4.5, 11.5, 2.5, WHITE, BLACK)
    c.disc(11.5, 11.5, 2.5, WHITE, BLACK)
    return c


def copy_url():
    c = Canvas()
    c.rect(1, 1, 9, 11, WHITE, GREY)
    c.rect(5, 4, 14, 14, WHITE, BLACK)
    for y in (7, 9, 11):
        c.hline(7, 12, y, BLUE)
    return c


def edit():
    c = Canvas()
    c.rect(2, 1, 11, 14, WHITE, GREY)
    for i in range(7):
        c.set(13 - i, 3 + i, YELLOW)
        c.set(14 - i, 3 + i, BLACK)
    c.set(6, 10, BLACK)
    return c


def refresh():
    c = Canvas()
    c.disc(7.5, 7.5, 6, GREEN)
    c.disc(7.5, 7.5, 3.5, (255, 0, 255))
    c.rect(8, 0, 15, 7, None, None)
    for y in range(0, 8):
        for x in range(9, 16):
            c.set(x, y, (255, 0, 255))
    c.hline(8, 13, 1, GREEN)
    c.vline(13, 1, 5, GREEN)
    return c


IMAGES = [
    lambda: rows((True, True, True)),
    lambda: rows((False, False, False)),
    lambda: arrow(True),
    lambda: arrow(False),
    lambda: rows((True, False, True)),
    lambda: rows((False, True, False)),
    open_links,
    cut,
    copy_url,
    edit,
    refresh,
]


def main():
    write_bmp(os.path.join(HERE, "LinkListTool.bmp"), [make() for make in IMAGES])
    write_ico(os.path.join(HERE, "LinkList.ico"), open_links())


if __name__ == "__main__":
    main()
