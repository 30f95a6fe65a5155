#!/usr/bin/env python3
# Draws the about boxes' logos, 180x32 so that they fit the logo's control at any of the
# dialog fonts: the version box's VazuzedOrir in 256 colours (the setup launcher's blue to teal
# sweep with the product's name), and the older box's KVT40 in the 16 VGA colours and KVT40M in
# black and white for a two-colour display. Labels use the shared block font. Run it again
# after a change; the .bmp files are kept beside it.
import os, sys

sys.dont_write_bytecode = True  # nothing left beside the shared drawing script

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 180, 32
sys.path.insert(0, os.path.join(HERE, '..', '..', 'icons'))
from bitmap_files import draw_text, rect, text_width, write_bmp  # noqa: E402

def centred(text, scale):
    return (W - text_width(text, scale)) // 2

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
