#!/usr/bin/env python3
# Draws the remote status dialog's icon, STA_FTP (32x32 and 16x16, 32-bit with an AND mask), into
# sta_ftp.ico beside this script: a server with a file going up and one coming down beside it.
# Run it again after changing it.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'shared', 'icons'))
from draw_program_icons import Picture, server, write_ico, WHITE, NAVY, GREEN  # noqa: E402


def arrow(p, x, top, bottom, up, colour):
    p.rect(x - 1, top, x + 1, bottom, colour)
    tip = top if up else bottom
    step = 1 if up else -1
    for i in range(4):
        p.rect(x - 1 - i, tip + step * (i + 1), x + 1 + i, tip + step * (i + 1), colour)


def sta_ftp():
    p = Picture()
    server(p, 2, 4)
    p.box(19, 2, 28, 12, WHITE)  # the file
    p.rect(21, 5, 26, 5, NAVY); p.rect(21, 8, 26, 8, NAVY)
    arrow(p, 20, 15, 28, True, GREEN)
    arrow(p, 27, 15, 28, False, NAVY)
    return p


if __name__ == '__main__':
    write_ico(os.path.join(HERE, 'sta_ftp.ico'), sta_ftp())
