#!/usr/bin/env python3
# Draws the panel's toolbar strip (eight 16x15 images, 16 colours) into toolbar.bmp: accept,
# stop accepting, print, stop printing, delete queue, continue job, hold job, delete job,
# context help. Run it again after changing a picture.
import struct, os

W, H = 16, 15
PALETTE = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
           (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
GREY, BLACK, RED, GREEN, BLUE, WHITE, DARK, YELLOW = 7, 0, 9, 10, 12, 15, 8, 11

def blank():
    return [[GREY]*W for _ in range(H)]

def rect(img, x0, y0, x1, y1, c):
    for y in range(y0, y1+1):
        for x in range(x0, x1+1):
            img[y][x] = c

def frame(img, x0, y0, x1, y1, c):
    for x in range(x0, x1+1): img[y0][x] = img[y1][x] = c
    for y in range(y0, y1+1): img[y][x0] = img[y][x1] = c

def page(img):
    rect(img, 3, 1, 10, 12, WHITE); frame(img, 3, 1, 10, 12, BLACK)
    for y in (4, 6, 8): rect(img, 5, y, 8, y, DARK)

def arrow_in(img, c):
    for i in range(4): rect(img, 11-i, 6-i, 11-i, 6+i, c)
    rect(img, 12, 5, 14, 7, c)

def cross(img, c, x=9, y=7):
    for i in range(-3, 4):
        img[y+i][x+i] = c; img[y+i][x-i] = c
        if x+i+1 < W: img[y+i][x+i+1] = c
        if x-i+1 < W: img[y+i][x-i+1] = c

def printer(img):
    rect(img, 2, 6, 13, 11, DARK); frame(img, 2, 6, 13, 11, BLACK)
    rect(img, 4, 2, 11, 6, WHITE); frame(img, 4, 2, 11, 6, BLACK)
    rect(img, 4, 11, 11, 13, WHITE)

def pause_bars(img, c):
    rect(img, 9, 7, 10, 13, c); rect(img, 12, 7, 13, 13, c)

images = []
i = blank(); page(i); arrow_in(i, GREEN); images.append(i)          # accept
i = blank(); page(i); arrow_in(i, RED); cross(i, RED, 11, 9); images.append(i)   # stop accepting
i = blank(); printer(i); rect(i, 11, 8, 12, 9, GREEN); images.append(i)          # print
i = blank(); printer(i); pause_bars(i, RED); images.append(i)                    # stop printing
i = blank(); printer(i); cross(i, RED, 8, 7); images.append(i)                   # delete queue
i = blank(); page(i); rect(i, 10, 8, 14, 12, GREEN); images.append(i)            # continue job
i = blank(); page(i); pause_bars(i, BLUE); images.append(i)                      # hold job
i = blank(); page(i); cross(i, RED, 10, 8); images.append(i)                     # delete job
i = blank()                                                                       # context help
for (x, y) in [(2,1),(2,2),(2,3),(2,4),(2,5),(2,6),(2,7),(2,8),(3,2),(3,3),(3,4),(3,5),(3,6),(3,7),
               (4,3),(4,4),(4,5),(4,6),(5,4),(5,5),(5,6),(6,5),(6,6),(4,8),(5,9),(5,10)]:
    i[y][x] = BLACK
frame(i, 8, 2, 13, 12, BLUE)
for (x, y) in [(10,4),(11,4),(12,5),(11,6),(10,7),(10,8),(10,10)]: i[y][x] = BLUE
images.append(i)

def write_bmp(path, pixels, width, height):
    row = ((width * 4 + 31) // 32) * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(0, width, 2):
            a = pixels[y][x]; b = pixels[y][x+1] if x+1 < width else 0
            line.append((a << 4) | b)
        line += bytes(row - len(line))
        data += line
    palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(path, 'wb') as f:
        f.write(header + info + palette + data)

strip = [[0]*(W*len(images)) for _ in range(H)]
for n, img in enumerate(images):
    for y in range(H):
        for x in range(W):
            strip[y][n*W + x] = img[y][x]
write_bmp(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'toolbar.bmp'), strip, W*len(images), H)
