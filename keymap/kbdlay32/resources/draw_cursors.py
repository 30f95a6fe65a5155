#!/usr/bin/env python3
# Draws the mapper's two drag cursors (32x32, black and white with a mask) into .cur files:
# stop.cur, the no-drop sign over a place a key cannot be dropped, and copy.cur, the arrow
# with a plus box while a key is dragged to be copied. Run it again after changing one.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'shared', 'icons'))
from cursor_files import no_drop, with_arrow, write_cur  # noqa: E402


def stop():
    return no_drop()


def copy():
    img = with_arrow()
    for y in range(14, 25):
        for x in range(12, 23):
            edge = y in (14, 24) or x in (12, 22)
            plus = (y == 19 and 14 <= x <= 20) or (x == 17 and 16 <= y <= 22)
            img[y][x] = 'B' if edge or plus else 'W'
    return img, (0, 0)


if __name__ == '__main__':
    write_cur(os.path.join(HERE, 'stop.cur'), stop())
    write_cur(os.path.join(HERE, 'copy.cur'), copy())
