// Print jobs on a printer DC: RAW documents with or without pages, pages, and raw bytes sent
// straight to the printer in pass-through blocks (with the Ctrl-D that ends a PostScript job).
#include "cmkvt32.h"

#include "win/kernel.h"
#include "win/spool.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char control_d = 0x04;
constexpr int file_block = 256;

int start_raw_document(HDC hdc, LPCSTR name) {
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = name;
    info.lpszDatatype = "RAW";
    return StartDocA(hdc, &info);
}

} // namespace

extern "C" {

int WINAPI StartPrintKVT(HDC hdc, LPCSTR lpDocName) {
    int started = start_raw_document(hdc, lpDocName);
    // The page is started whatever became of the document: callers end it either way.
    StartPage(hdc);
    return started > 0 ? 1 : 0;
}

int WINAPI StartPreFormatPrintJobKVT(HDC hdc, LPCSTR lpDocName, int) {
    return start_raw_document(hdc, lpDocName);
}

int WINAPI NewPageKVT(HDC hdc) {
    return StartPage(hdc);
}

int WINAPI EndPrintJobKVT(HDC hdc, int) {
    EndPage(hdc);
    return EndDoc(hdc);
}

int WINAPI EndPreFormatPrintJobKVT(HDC hdc, int bControlD) {
    if (bControlD) ControlDOutKVT(hdc);
    return EndDoc(hdc);
}

int WINAPI PrintPostScriptLineKVT(HDC hdc, LPCSTR lpBytes, int nCount) {
    // The block's count is 16 bits wide: a longer run goes out in several blocks.
    if (nCount <= 0 || !lpBytes) return 0;
    std::vector<char> block;
    int result = 0;
    for (int at = 0; at < nCount;) {
        int n = std::min(nCount - at, 0xFFFF);
        try {
            block.resize(size_t(n) + 2);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        block[0] = char(n & 0xFF);
        block[1] = char((n >> 8) & 0xFF);
        std::memcpy(block.data() + 2, lpBytes + at, size_t(n));
        result = Escape(hdc, PASSTHROUGH, n + 2, block.data(), nullptr);
        if (result <= 0) return result;
        at += n;
    }
    return result;
}

int WINAPI ControlDOutKVT(HDC hdc) {
    return PrintPostScriptLineKVT(hdc, &control_d, 1);
}

int WINAPI PostScriptOutKVT(HDC hdc, HFILE hFile) {
    std::array<char, file_block + 1> buffer{};
    for (;;) {
        int n = ReadTheFileKVT(hFile, buffer.data(), file_block);
        if (n < 0) return 0;
        if (n == 0) return 1;
        // A job the printer refused or the user cancelled takes no more of the file.
        if (PrintPostScriptLineKVT(hdc, buffer.data(), n) <= 0) return 0;
    }
}

} // extern "C"
