#!/usr/bin/env python3
# Draws the about boxes' logos, 180x32 so that they fit the logo's control at any of the
# dialog fonts: the version box's VazuzedOrir in 256 colours (the setup launcher's blue to teal
# sweep with the product's name), and the older box's KVT40 in the 16 VGA colours and KVT40M in
# black and white for a two-colour display. Labels use the small block font below. Run it again
# after a change; the .bmp files are kept beside it.
import os, struct

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 180, 32

FONT = {
    'A': ["01110","10001","10001","11111","10001","10001","10001"],
    'D': ["11110","10001","10001","10001","10001","10001","11110"],
    'E': ["11111","10000","10000","11110","10000","10000","11111"],
    'F': ["11111","10000","10000","11110","10000","10000","10000"],
    'I': ["11111","00100","00100","00100","00100","00100","11111"],
    'K': ["10001","10010","10100","11000","10100","10010","10001"],
    'L': ["10000","10000","10000","10000","10000","10000","11111"],
    'N': ["10001","11001","10101","10011","10001","10001","10001"],
    'O': ["01110","10001","10001","10001","10001","10001","01110"],
    'P': ["11110","10001","10001","11110","10000","10000","10000"],
    'R': ["11110","10001","10001","11110","10100","10010","10001"],
    'S': ["01111","10000","10000","01110","00001","00001","11110"],
    'T': ["11111","00100","00100","00100","00100","00100","00100"],
    'V': ["10001","10001","10001","10001","01010","01010","00100"],
    'W': ["10001","10001","10001","10101","10101","11011","10001"],
    '0': ["01110","10001","10011","10101","11001","10001","01110"],
    '4': ["00010","00110","01010","10010","11111","00010","00010"],
    '5': ["11111","10000","11110","00001","00001","10001","01110"],
    '9': ["01110","10001","10001","01111","00001","00001","01110"],
    '.': ["00000","00000","00000","00000","00000","01100","01100"],
    '/': ["00001","00010","00010","00100","01000","01000","10000"],
    ' ': ["00000"]*7,
}

def text_width(text, scale):
    return len(text) * 6 * scale - scale

def draw_text(pixels, text, x0, y0, scale, colour):
    for n, ch in enumerate(text):
        for r, row in enumerate(FONT[ch]):
            for c, bit in enumerate(row):
                if bit == '1':
                    for dy in range(scale):
                        for dx in range(scale):
                            yy, xx = y0 + r * scale + dy, x0 + n * 6 * scale + c * scale + dx
                            if 0 <= yy < len(pixels) and 0 <= xx < len(pixels[0]):
                                pixels[yy][xx] = colour

def centred(text, scale):
    return (W - text_width(text, scale)) // 2

def rect(pixels, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour

def write_bmp(path, pixels, palette, bits):
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width * bits + 31) // 32) * 4
    per_byte = 8 // bits
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(0, width, per_byte):
            byte = 0
            for i in range(per_byte):
                value = pixels[y][x + i] if x + i < width else 0
                byte |= value << (8 - bits * (i + 1))
            line.append(byte)
        line += bytes(row_bytes - len(line))
        data += line
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    table += bytes(4 * ((1 << bits) - len(palette)))  # the whole table, as the boxes expect
    offset = 14 + 40 + len(table)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset))
        f.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                            0, 0))
        f.write(table + data)

# The version box: the sweep, the name with its shadow, a gold rule and the platforms.
palette = [(0, 0, 0), (255, 255, 255), (255, 204, 0)]
for i in range(253):
    t = i / 252
    palette.append((int(10 + 20 * t), int(30 + 120 * t), int(110 + 90 * t)))
logo = [[3 + min(252, (x + 2 * y) * 252 // (W + 2 * H)) for x in range(W)] for y in range(H)]
title = "LAN FARLANE"
draw_text(logo, title, centred(title, 2) + 1, 4, 2, 0)
draw_text(logo, title, centred(title, 2), 3, 2, 1)
rect(logo, 10, 19, W - 11, 20, 2)
sub = "PRO FOR WINDOWS 95/NT"
draw_text(logo, sub, centred(sub, 1), 23, 1, 1)
write_bmp(os.path.join(HERE, 'VAZUZEDORIR.bmp'), logo, palette, 8)

# The older box: "KVT 4.0" on a navy band framed in cyan; the same drawing in two colours.
VGA = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
BLACK, NAVY, TEAL, CYAN, YELLOW, WHITE = 0, 4, 6, 14, 11, 15

def older_logo(back, frame, shadow, face, rule):
    p = [[back] * W for _ in range(H)]
    rect(p, 0, 0, W - 1, 1, frame); rect(p, 0, H - 2, W - 1, H - 1, frame)
    rect(p, 0, 0, 1, H - 1, frame); rect(p, W - 2, 0, W - 1, H - 1, frame)
    name = "KVT 4.0"
    draw_text(p, name, centred(name, 3) + 1, 6, 3, shadow)
    draw_text(p, name, centred(name, 3), 5, 3, face)
    rect(p, 8, 28, W - 9, 28, rule)
    return p

write_bmp(os.path.join(HERE, 'KVT40.bmp'), older_logo(NAVY, CYAN, TEAL, WHITE, YELLOW), VGA, 4)
write_bmp(os.path.join(HERE, 'KVT40M.bmp'), older_logo(0, 1, 0, 1, 1),
          [(0, 0, 0), (255, 255, 255)], 1)
