#!/usr/bin/env python3
# Draws the setup launcher's bitmaps: the 500x300 logo in 256 colours (VAZUZEDORIR.bmp) and,
# for each button, its 80x40 16-colour faces up (U), down (D), focused (F) and disabled (X);
# Cancel has no disabled face. Labels use the shared block font. Run it again after a
# change; the .bmp files are kept beside it.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))

sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'shared', 'icons'))
from bitmap_files import draw_text, text_width, write_bmp  # noqa: E402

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
write_bmp(os.path.join(HERE, 'VAZUZEDORIR.bmp'), logo, logo_palette, 8, full_table=False)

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
        write_bmp(os.path.join(HERE, name + face + '.bmp'), button(label, face), VGA, 4,
                  full_table=False)
