#!/usr/bin/env python3
# Draws each program's icon (32x32 and 16x16, 32-bit with an AND mask) into an .ico file beside
# the program's resource script: ping, talk, finger, the finger daemon, remote shell, the TFTP
# server, the terminal, the file manager and the LPD panel. Run it again after changing one.
import os, struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

BLACK, WHITE, GREY, DARK = (0, 0, 0), (255, 255, 255), (192, 192, 192), (128, 128, 128)
BLUE, NAVY, GREEN, LIME = (0, 0, 255), (0, 0, 128), (0, 128, 0), (0, 255, 0)
RED, YELLOW, OLIVE, TEAL, CYAN = (255, 0, 0), (255, 255, 0), (128, 128, 0), (0, 128, 128), (0, 255, 255)


class Picture:
    """A 32x32 drawing; None is transparent."""

    def __init__(self):
        self.px = [[None] * 32 for _ in range(32)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(31, y1) + 1):
            for x in range(max(0, x0), min(31, x1) + 1):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c); self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c); self.rect(x1, y0, x1, y1, c)

    def disc(self, cx, cy, r, c, ring=False):
        for y in range(32):
            for x in range(32):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if (ring and (r - 1) ** 2 <= d <= r * r) or (not ring and d <= r * r):
                    self.px[y][x] = c

    def box(self, x0, y0, x1, y1, face):
        self.rect(x0, y0, x1, y1, face); self.frame(x0, y0, x1, y1, BLACK)


def monitor(p, screen, lines):
    p.box(3, 3, 28, 22, GREY)
    p.rect(6, 6, 25, 19, screen)
    for i, (w, c) in enumerate(lines):
        p.rect(8, 8 + i * 3, 8 + w, 8 + i * 3, c)
    p.rect(12, 23, 19, 25, DARK); p.box(8, 26, 23, 28, GREY)


def person(p, x, y, c):
    p.disc(x, y, 4, c); p.rect(x - 6, y + 6, x + 6, y + 13, c)


def server(p, x0, y0):
    p.box(x0, y0, x0 + 11, y0 + 24, GREY)
    for y in (y0 + 4, y0 + 10, y0 + 16):
        p.rect(x0 + 2, y, x0 + 9, y + 2, DARK)
    p.rect(x0 + 8, y0 + 21, x0 + 9, y0 + 22, LIME)


def ping():
    p = Picture()
    p.disc(15, 15, 14, NAVY)
    for r in (5, 9, 13):
        p.disc(15, 15, r, LIME, ring=True)
    p.disc(21, 10, 2, YELLOW)
    return p


def talk():
    p = Picture()
    p.box(1, 3, 19, 15, WHITE); p.rect(4, 16, 6, 19, BLACK)
    p.box(12, 14, 30, 26, YELLOW); p.rect(25, 27, 27, 30, BLACK)
    for y in (7, 10):
        p.rect(4, y, 16, y, NAVY)
    for y in (18, 21):
        p.rect(15, y, 27, y, NAVY)
    return p


def finger():
    p = Picture()
    person(p, 12, 9, NAVY)
    p.box(20, 4, 30, 16, WHITE)
    p.rect(24, 6, 27, 6, RED); p.rect(27, 7, 27, 9, RED); p.rect(25, 10, 26, 11, RED)
    p.rect(25, 13, 26, 14, RED)
    return p


def finger_daemon():
    p = Picture()
    server(p, 18, 4)
    person(p, 9, 12, NAVY)
    return p


def remote_shell():
    p = Picture()
    monitor(p, BLACK, [])
    p.rect(8, 9, 9, 10, LIME); p.rect(10, 11, 11, 12, LIME); p.rect(8, 13, 9, 14, LIME)
    p.rect(13, 15, 18, 15, LIME)
    return p


def tftp_server():
    p = Picture()
    server(p, 3, 4)
    for i in range(5):
        p.rect(17 + i, 10 - i, 17 + i, 10 + i, RED)
    p.rect(22, 8, 29, 12, RED)
    return p


def terminal():
    p = Picture()
    monitor(p, NAVY, [(12, WHITE), (16, WHITE), (8, WHITE), (4, YELLOW)])
    return p


def file_manager():
    p = Picture()
    p.box(2, 8, 13, 12, OLIVE)
    p.box(2, 11, 29, 27, YELLOW)
    p.rect(3, 12, 28, 12, WHITE)
    return p


def lpd_panel():
    p = Picture()
    p.box(8, 2, 23, 12, WHITE)
    for y in (5, 8):
        p.rect(10, y, 21, y, DARK)
    p.box(2, 12, 29, 24, GREY)
    p.rect(24, 15, 26, 16, LIME)
    p.box(6, 21, 25, 29, WHITE)
    return p


def scaled(p, size):
    step = 32 // size
    q = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            q[y][x] = p.px[y * step + step // 2][x * step + step // 2]
    return q


def image_bytes(px):
    size = len(px)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(px):  # DIBs are stored bottom-up
        for c in row:
            colour += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def write_ico(path, picture):
    images = [image_bytes(picture.px), image_bytes(scaled(picture, 16))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


ICONS = [
    ('netutil/echopr32/echopr32.ico', ping),
    ('netutil/convrs32/convrs32.ico', talk),
    ('netutil/usrinf32/usrinf32.ico', finger),
    ('netutil/usrind32/usrind32.ico', finger_daemon),
    ('netutil/rmtshl32/rmtshl32.ico', remote_shell),
    ('netutil/tftpsv32/tftpsv32.ico', tftp_server),
    ('terminal/trmvue32/shell/trmvue32.ico', terminal),
    ('filemgr/zlkfmg32/shell/zlkfmg32.ico', file_manager),
    ('lpd/lpdpanel/lpdpanel.ico', lpd_panel),
]

if __name__ == '__main__':
    for path, draw in ICONS:
        write_ico(os.path.join(ROOT, path), draw())
