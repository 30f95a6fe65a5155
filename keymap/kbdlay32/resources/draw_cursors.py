#!/usr/bin/env python3
# Draws the mapper's two drag cursors (32x32, black and white with a mask) into .cur files:
# stop.cur, the no-drop sign over a place a key cannot be dropped, and copy.cur, the arrow
# with a plus box while a key is dragged to be copied. Run it again after changing one.
import os, struct

HERE = os.path.dirname(os.path.abspath(__file__))
# '.' shows the screen, 'B' black, 'W' white.


def blank():
    return [['.'] * 32 for _ in range(32)]


def stop():
    img = blank()
    for y in range(32):
        for x in range(32):
            d = (x - 15) ** 2 + (y - 15) ** 2
            if 8 ** 2 <= d <= 11 ** 2 or (d <= 11 ** 2 and abs((x - 15) - (y - 15)) <= 1):
                img[y][x] = 'B'
            elif 7 ** 2 <= d <= 12 ** 2 or (d <= 12 ** 2 and abs((x - 15) - (y - 15)) <= 2):
                img[y][x] = 'W'
    return img, (15, 15)


ARROW = [
    'B',
    'BB',
    'BWB',
    'BWWB',
    'BWWWB',
    'BWWWWB',
    'BWWWWWB',
    'BWWWWWWB',
    'BWWWWWWWB',
    'BWWWWWWWWB',
    'BWWWWWBBBBB',
    'BWWBWWB',
    'BWB.BWWB',
    'BB..BWWB',
    'B....BWWB',
    '.....BWWB',
    '......BB',
]


def copy():
    img = blank()
    for y, row in enumerate(ARROW):
        for x, c in enumerate(row):
            img[y][x] = c
    for y in range(14, 25):
        for x in range(12, 23):
            edge = y in (14, 24) or x in (12, 22)
            plus = (y == 19 and 14 <= x <= 20) or (x == 17 and 16 <= y <= 22)
            img[y][x] = 'B' if edge or plus else 'W'
    return img, (0, 0)


def write_cur(path, drawing):
    img, (hx, hy) = drawing
    xor, mask = bytearray(), bytearray()
    for row in reversed(img):  # DIBs are stored bottom-up
        xbits, mbits = bytearray(4), bytearray(4)
        for x, c in enumerate(row):
            bit = 0x80 >> (x % 8)
            if c == 'W':
                xbits[x // 8] |= bit
            if c == '.':
                mbits[x // 8] |= bit
        xor += xbits
        mask += mbits
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    data = header + palette + bytes(xor) + bytes(mask)
    out = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 2, 0, hx, hy, len(data), 22)
    with open(path, 'wb') as f:
        f.write(out + data)


if __name__ == '__main__':
    write_cur(os.path.join(HERE, 'stop.cur'), stop())
    write_cur(os.path.join(HERE, 'copy.cur'), copy())
