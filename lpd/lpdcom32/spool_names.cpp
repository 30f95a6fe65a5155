// Spool file names: directory, prefix ("cf" or "df"), letter, client job number, "." and server
// job number (client job 12, server job 7: cfa12.7).
#include "lpdcom32.h"

#include <cstdio>
#include <cstring>

extern "C" int WINAPI GetFileNameFromNumberKVT(LPCSTR lpDirectory, int nClientJob, int nServerJob,
                                               int chLetter, LPSTR lpOut, LPCSTR lpPrefix) {
    if (!lpDirectory || !lpOut || !lpPrefix) return 0;
    size_t length = std::strlen(lpDirectory);
    bool has_separator = length && lpDirectory[length - 1] == '\\';
    int written = std::snprintf(lpOut, MAX_PATH, has_separator ? "%s%s%c%d.%d" : "%s\\%s%c%d.%d",
                                lpDirectory, lpPrefix, char(chLetter), nClientJob, nServerJob);
    if (written < 0 || written >= MAX_PATH) {
        lpOut[0] = '\0';
        return 0;
    }
    return written;
}
