#!/usr/bin/env python3
# Draws the file manager's cursors (32x32, black and white with a mask) into .cur files beside
# this script: patharrow.cur over the path bar's text (the arrow with a folder, whose parts are
# picked by a click), and the drag cursors: dragfile.cur with one page, dragmulti.cur with a
# stack of pages, dragnot.cur the no-drop sign over a place nothing is dropped. Run it again
# after changing one.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', '..', 'shared', 'icons'))
from cursor_files import no_drop, with_arrow, write_cur  # noqa: E402


def box(img, x0, y0, x1, y1):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = 'B' if y in (y0, y1) or x in (x0, x1) else 'W'


def page(img, x0, y0):
    box(img, x0, y0, x0 + 9, y0 + 12)
    for y in (y0 + 3, y0 + 6, y0 + 9):
        for x in range(x0 + 2, x0 + 8):
            img[y][x] = 'B'


def path_arrow():
    img = with_arrow()
    box(img, 12, 18, 17, 20)  # the folder's tab
    box(img, 12, 20, 25, 28)
    return img, (0, 0)


def drag_file():
    img = with_arrow()
    page(img, 12, 15)
    return img, (0, 0)


def drag_multi():
    img = with_arrow()
    page(img, 16, 13)
    page(img, 14, 15)
    page(img, 12, 17)
    return img, (0, 0)


def drag_not():
    return no_drop()


CURSORS = [
    ('patharrow.cur', path_arrow),
    ('dragfile.cur', drag_file),
    ('dragmulti.cur', drag_multi),
    ('dragnot.cur', drag_not),
]

if __name__ == '__main__':
    for name, draw in CURSORS:
        write_cur(os.path.join(HERE, name), draw())
