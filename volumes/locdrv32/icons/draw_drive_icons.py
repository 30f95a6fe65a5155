#!/usr/bin/env python3
# Draws the status dialog's three drive icons (32x32 and 16x16, 32-bit with an AND mask) into
# .ico files beside this script: a diskette for a removable drive, a disk drive's box for a
# fixed one, and a drive under a network cable for any other. Run it again after changing one.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'shared', 'icons'))
from draw_program_icons import Picture, write_ico, BLACK, WHITE, GREY, DARK, NAVY, LIME, YELLOW  # noqa: E402


def floppy():
    p = Picture()
    p.box(3, 3, 28, 28, NAVY)
    p.rect(9, 4, 22, 12, GREY)  # the metal shutter
    p.rect(17, 5, 20, 11, NAVY)
    p.box(7, 16, 24, 27, WHITE)  # the label
    for y in (19, 22, 25):
        p.rect(9, y, 22, y, DARK)
    return p


def drive_box(p, top):
    p.box(2, top, 29, top + 12, GREY)
    p.rect(3, top + 1, 28, top + 1, WHITE)  # the raised top edge
    p.rect(5, top + 5, 20, top + 6, DARK)  # the slot
    p.rect(24, top + 8, 26, top + 9, LIME)  # the busy light


def hard_disk():
    p = Picture()
    drive_box(p, 10)
    p.rect(4, 23, 27, 24, DARK)  # its shadow
    return p


def network():
    p = Picture()
    drive_box(p, 4)
    p.rect(15, 17, 16, 24, BLACK)  # the cable down to the net
    p.rect(2, 25, 29, 26, BLACK)
    for x in (4, 15, 26):
        p.box(x - 2, 27, x + 2, 30, YELLOW)
    return p


ICONS = [
    ('sta_floppy.ico', floppy),
    ('sta_harddisk.ico', hard_disk),
    ('sta_network.ico', network),
]

if __name__ == '__main__':
    for name, draw in ICONS:
        write_ico(os.path.join(HERE, name), draw())
