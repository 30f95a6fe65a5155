#!/usr/bin/env python3
# Draws the setup launcher's bitmaps: the 500x300 logo in 256 colours (VAZUZEDORIR.bmp) and,
# for each button, its 80x40 16-colour faces up (U), down (D), focused (F) and disabled (X);
# Cancel has no disabled face. Labels use the small block font below. Run it again after a
# change; the .bmp files are kept beside it.
import os, struct

HERE = os.path.dirname(os.path.abspath(__file__))

FONT = {
    'A': ["01110","10001","10001","11111","10001","10001","10001"],
    'B': ["11110","10001","10001","11110","10001","10001","11110"],
    'C': ["01111","10000","10000","10000","10000","10000","01111"],
    'D': ["11110","10001","10001","10001","10001","10001","11110"],
    'E': ["11111","10000","10000","11110","10000","10000","11111"],
    'F': ["11111","10000","10000","11110","10000","10000","10000"],
    'G': ["01111","10000","10000","10011","10001","10001","01111"],
    'H': ["10001","10001","10001","11111","10001","10001","10001"],
    'I': ["11111","00100","00100","00100","00100","00100","11111"],
    'J': ["00111","00010","00010","00010","00010","10010","01100"],
    'K': ["10001","10010","10100","11000","10100","10010","10001"],
    'L': ["10000","10000","10000","10000","10000","10000","11111"],
    'M': ["10001","11011","10101","10101","10001","10001","10001"],
    'N': ["10001","11001","10101","10011","10001","10001","10001"],
    'O': ["01110","10001","10001","10001","10001","10001","01110"],
    'P': ["11110","10001","10001","11110","10000","10000","10000"],
    'R': ["11110","10001","10001","11110","10100","10010","10001"],
    'S': ["01111","10000","10000","01110","00001","00001","11110"],
    'T': ["11111","00100","00100","00100","00100","00100","00100"],
    'U': ["10001","10001","10001","10001","10001","10001","01110"],
    'W': ["10001","10001","10001","10101","10101","11011","10001"],
    'Z': ["11111","00001","00010","00100","01000","10000","11111"],
    '9': ["01110","10001","10001","01111","00001","00001","01110"],
    '5': ["11111","10000","11110","00001","00001","10001","01110"],
    '1': ["00100","01100","00100","00100","00100","00100","01110"],
    '2': ["01110","10001","00001","00010","00100","01000","11111"],
    '/': ["00001","00010","00010","00100","01000","01000","10000"],
    ' ': ["00000"]*7,
}

def text_width(text, scale):
    return len(text) * 6 * scale - scale

def draw_text(pixels, text, x0, y0, scale, colour):
    x = x0
    for ch in text:
        rows = FONT[ch]
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == '1':
                    for dy in range(scale):
                        for dx in range(scale):
                            yy, xx = y0 + r * scale + dy, x + c * scale + dx
                            if 0 <= yy < len(pixels) and 0 <= xx < len(pixels[0]):
                                pixels[yy][xx] = colour
        x += 6 * scale

def write_bmp(path, pixels, palette, bits):
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        if bits == 8:
            line += bytes(pixels[y])
        else:
            for x in range(0, width, 2):
                line.append((pixels[y][x] << 4) | (pixels[y][x + 1] if x + 1 < width else 0))
        line += bytes(row_bytes - len(line))
        data += line
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset))
        f.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                            len(palette), 0))
        f.write(table + data)

# The logo: a deep blue to teal sweep with the product's name.
logo_palette = [(0, 0, 0), (255, 255, 255), (255, 204, 0)]
for i in range(253):
    t = i / 252
    logo_palette.append((int(10 + 20 * t), int(30 + 120 * t), int(110 + 90 * t)))
W, H = 500, 300
logo = [[3 + min(252, (x + 2 * y) * 252 // (W + 2 * H)) for x in range(W)] for y in range(H)]
for y in range(210, 216):
    for x in range(40, 460):
        logo[y][x] = 2
title = "LAN FARLANE PRO"
draw_text(logo, title, (W - text_width(title, 4)) // 2 + 2, 232, 4, 0)
draw_text(logo, title, (W - text_width(title, 4)) // 2, 230, 4, 1)
sub = "FOR WINDOWS 95/NT"
draw_text(logo, sub, (W - text_width(sub, 2)) // 2, 272, 2, 1)
write_bmp(os.path.join(HERE, 'VAZUZEDORIR.bmp'), logo, logo_palette, 8)

# The buttons' 16 colours: the standard VGA set.
VGA = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
BLACK, NAVY, GREY, DARK, WHITE = 0, 4, 7, 8, 15

def button(label, face):
    bw, bh = 80, 40
    p = [[GREY] * bw for _ in range(bh)]
    pressed = face == 'D'
    light, shade = (DARK, WHITE) if pressed else (WHITE, DARK)
    for x in range(bw):
        p[0][x] = light; p[bh - 1][x] = BLACK; p[bh - 2][x] = shade
    for y in range(bh):
        p[y][0] = light; p[y][bw - 1] = BLACK; p[y][bw - 2] = shade
    colour = DARK if face == 'X' else NAVY
    lines = label.split('\n')
    top = (bh - (len(lines) * 9 - 2)) // 2 + (1 if pressed else 0)
    for n, line in enumerate(lines):
        x = (bw - text_width(line, 1)) // 2 + (1 if pressed else 0)
        if face == 'X':
            draw_text(p, line, x + 1, top + n * 9 + 1, 1, WHITE)
        draw_text(p, line, x, top + n * 9, 1, colour)
    if face == 'F':
        for x in range(4, bw - 4, 2):
            p[4][x] = BLACK; p[bh - 5][x] = BLACK
        for y in range(4, bh - 4, 2):
            p[y][4] = BLACK; p[y][bw - 5] = BLACK
    return p

labels = {
    'BB_LANG_ENGLISH': "ENGLISH", 'BB_LANG_FRENCH': "FRANCAIS", 'BB_LANG_ITALIAN': "ITALIANO",
    'BB_LANG_GERMAN': "DEUTSCH", 'BB_LANG_SPANISH': "ESPANOL", 'BB_LANG_DUTCH': "NEDERLANDS",
    'BB_LANG_JAPANESE': "NIHONGO", 'BB_LANG_KOREAN': "KOREAN", 'BB_LANG_CHINESE1': "CHINESE\n1",
    'BB_LANG_CHINESE2': "CHINESE\n2", 'BB_LANG_CANCEL': "CANCEL",
}
for name, label in labels.items():
    for face in "UDFX":
        if name == 'BB_LANG_CANCEL' and face == 'X':
            continue
        write_bmp(os.path.join(HERE, name + face + '.bmp'), button(label, face), VGA, 4)
