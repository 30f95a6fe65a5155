#!/usr/bin/env python3
# What the cursor drawing scripts share: a 32x32 picture of '.' (the screen shows through),
# 'B' (black) and 'W' (white), the plain arrow, the no-drop sign, and the writer of a
# black-and-white .cur file with its mask and hot spot.
import struct


def blank():
    return [['.'] * 32 for _ in range(32)]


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


def with_arrow():
    img = blank()
    for y, row in enumerate(ARROW):
        for x, c in enumerate(row):
            img[y][x] = c
    return img


def no_drop():
    img = blank()
    for y in range(32):
        for x in range(32):
            d = (x - 15) ** 2 + (y - 15) ** 2
            if 8 ** 2 <= d <= 11 ** 2 or (d <= 11 ** 2 and abs((x - 15) - (y - 15)) <= 1):
                img[y][x] = 'B'
            elif 7 ** 2 <= d <= 12 ** 2 or (d <= 12 ** 2 and abs((x - 15) - (y - 15)) <= 2):
                img[y][x] = 'W'
    return img, (15, 15)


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
