// Common-dialog filter lists from string resources: the string's last character separates the
// pairs ("Text (*.txt)|*.txt|"), and each separator becomes a terminator.
#include "kvtut32.h"

#include "win/kernel.h"
#include "win/resource.h"

#include <algorithm>
#include <string>
#include <string_view>

extern "C" int WINAPI LoadFilterKVT(HINSTANCE hModule, UINT uId, LPSTR lpBuffer, int nSize) {
    if (!lpBuffer || nSize <= 0) return 0;
    int length = LoadString(hModule, uId, lpBuffer, nSize);
    if (length <= 0) {
        lpBuffer[0] = '\0';
        if (nSize > 1) lpBuffer[1] = '\0';
        return 0;
    }
    // The separator is the last whole character, which under UTF-8 may be several bytes.
    LPSTR end = lpBuffer + length;
    LPSTR last = CharPrev(lpBuffer, end);
    const std::string separator(last, end);
    for (LPSTR p = lpBuffer; p < end;) {
        LPSTR next = CharNext(p);
        if (std::string_view(p, size_t(next - p)) == separator) std::fill(p, next, '\0');
        p = next;
    }
    return 1;
}
