// lstrcpy, lstrcpyn, lstrcat and lstrlen. A null string reads as empty and a null target
// fails with a null result instead of faulting. lstrcpyn never ends its copy inside a
// UTF-8 character when the ANSI code page is UTF-8.
#include "code_page.h"

#include "win/kernel/text.h"

#include <cstring>

extern "C" {

KVT_API int WINAPI lstrlenA(LPCSTR text) {
    return text ? int(std::strlen(text)) : 0;
}

KVT_API LPSTR WINAPI lstrcpyA(LPSTR target, LPCSTR source) {
    if (!target) return nullptr;
    if (!source) source = "";
    std::memmove(target, source, std::strlen(source) + 1);
    return target;
}

KVT_API LPSTR WINAPI lstrcpynA(LPSTR target, LPCSTR source, int max_length) {
    if (!target) return nullptr;
    if (max_length <= 0) return target;
    if (!source) source = "";
    size_t limit = size_t(max_length) - 1;
    size_t length = 0;
    while (length < limit && source[length] != '\0') ++length;
    if (source[length] != '\0' && kvt::ansi_code_page() == kvt::code_page_utf8)
        while (length > 0 && (static_cast<unsigned char>(source[length]) & 0xC0) == 0x80) --length;
    std::memmove(target, source, length);
    target[length] = '\0';
    return target;
}

KVT_API LPSTR WINAPI lstrcatA(LPSTR target, LPCSTR source) {
    if (!target) return nullptr;
    if (!source) return target;
    std::memmove(target + std::strlen(target), source, std::strlen(source) + 1);
    return target;
}
}
