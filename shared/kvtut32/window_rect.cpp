// Window rectangles kept in a caller-named section of the local file under "Left", "Top",
// "Right" and "Bottom". The global file is never consulted for them.
#include "kvtut32.h"
#include "settings_files.h"

#include "win/kernel.h"

extern "C" int WINAPI GetAppWindowSizeKVT(LPCSTR lpSection, LPRECT lpRect) {
    auto local = kvtut32::local_file_path();
    if (!local || !lpRect) return 0;
    // Each field is its own default, so a missing key leaves it as the caller passed it.
    const char* file = local->c_str();
    lpRect->left = LONG(GetPrivateProfileInt(lpSection, "Left", lpRect->left, file));
    lpRect->top = LONG(GetPrivateProfileInt(lpSection, "Top", lpRect->top, file));
    lpRect->right = LONG(GetPrivateProfileInt(lpSection, "Right", lpRect->right, file));
    lpRect->bottom = LONG(GetPrivateProfileInt(lpSection, "Bottom", lpRect->bottom, file));
    return lpRect->bottom;
}

extern "C" int WINAPI LgetwindowsizeKVT(LPCSTR lpSection, LPRECT lpRect, int) {
    return GetAppWindowSizeKVT(lpSection, lpRect);
}

// Every write is attempted even after one failed; the result is the last one's.
extern "C" int WINAPI WriteAppWindowSizeKVT(LPCSTR lpSection, int nLeft, int nTop, int nRight,
                                            int nBottom) {
    WriteProfileIntKVT(lpSection, "Left", nLeft);
    WriteProfileIntKVT(lpSection, "Top", nTop);
    WriteProfileIntKVT(lpSection, "Right", nRight);
    return WriteProfileIntKVT(lpSection, "Bottom", nBottom);
}

extern "C" int WINAPI LwritewindowsizeKVT(LPCSTR lpSection, int nLeft, int nTop, int nRight,
                                          int nBottom, int) {
    return WriteAppWindowSizeKVT(lpSection, nLeft, nTop, nRight, nBottom);
}
