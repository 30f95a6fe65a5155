// Reading an open file byte by byte and line by line.
#include "cmkvt32.h"

#include "win/kernel.h"

extern "C" {

int WINAPI FileReadCharKVT(HFILE hFile) {
    signed char byte = 0;
    if (_lread(hFile, &byte, 1) != 1) return 0;
    return byte;
}

int WINAPI FileReadLNKVT(LPSTR lpBuffer, int nSize, HFILE hFile) {
    if (!lpBuffer || nSize <= 0) return 0;
    int taken = 0;
    int stored = 0;
    while (taken < nSize - 1) {
        int c = FileReadCharKVT(hFile);
        if (c == 0 || c == '\n') break;
        ++taken;
        if (c != '\r') lpBuffer[stored++] = char(c);
    }
    lpBuffer[stored] = 0;
    return stored;
}

} // extern "C"
