// Loading a BMP file as a bitmap of the screen, with a palette made from its colour table.
#pragma once

#include "win/gdi.h"

extern "C" {
// The bitmap, or none when the file is missing or not a BMP file this library reads
// (uncompressed 1, 4, 8, 24 or 32 bits a pixel). With `palette` the palette is stored:
// the file's colours, or the default palette for a bitmap without a colour table.
KVT_API HBITMAP WINAPI MarlowenLoadBitmap(LPCSTR file, HPALETTE* palette);
typedef HBITMAP(WINAPI* MARLOWENLOADBITMAPPROC)(LPCSTR file, HPALETTE* palette);
}
