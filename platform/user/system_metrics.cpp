// System metrics and colours, and the session's end: the sizes and colours that the layer's
// own look uses, the screen's size and work area from the display (else platform.ini).
#include "messages.h"
#include "window_internal.h"

#include <array>
#include <mutex>

namespace {

struct Metric {
    int index;
    int value;
};

// The fixed metrics; the screen-dependent ones are computed.
constexpr std::array metrics{
    Metric{SM_CXVSCROLL, 16},
    Metric{SM_CYHSCROLL, 16},
    Metric{SM_CYCAPTION, 19},
    Metric{SM_CXBORDER, 1},
    Metric{SM_CYBORDER, 1},
    Metric{SM_CXDLGFRAME, 3},
    Metric{SM_CYDLGFRAME, 3},
    Metric{SM_CYVTHUMB, 16},
    Metric{SM_CXHTHUMB, 16},
    Metric{SM_CXICON, 32},
    Metric{SM_CYICON, 32},
    Metric{SM_CXCURSOR, 32},
    Metric{SM_CYCURSOR, 32},
    Metric{SM_CYMENU, 19},
    Metric{SM_MOUSEPRESENT, 1},
    Metric{SM_CYVSCROLL, 16},
    Metric{SM_CXHSCROLL, 16},
    Metric{SM_CXMIN, 112},
    Metric{SM_CYMIN, 27},
    Metric{SM_CXSIZE, 18},
    Metric{SM_CYSIZE, 18},
    Metric{SM_CXFRAME, 4},
    Metric{SM_CYFRAME, 4},
    Metric{SM_CXMINTRACK, 112},
    Metric{SM_CYMINTRACK, 27},
    Metric{SM_CXDOUBLECLK, 4},
    Metric{SM_CYDOUBLECLK, 4},
    Metric{SM_CXICONSPACING, 75},
    Metric{SM_CYICONSPACING, 75},
    Metric{SM_CMOUSEBUTTONS, 3},
    Metric{SM_CXEDGE, 2},
    Metric{SM_CYEDGE, 2},
    Metric{SM_CXSMICON, 16},
    Metric{SM_CYSMICON, 16},
    Metric{SM_CYSMCAPTION, 15},
    Metric{SM_CXDRAG, 4},
    Metric{SM_CYDRAG, 4},
    Metric{SM_CXMENUCHECK, 13},
    Metric{SM_CYMENUCHECK, 13},
    Metric{SM_NETWORK, 1},
    Metric{SM_MOUSEWHEELPRESENT, 1},
};

constexpr std::array<COLORREF, COLOR_INFOBK + 1> default_colours{
    0x00C0C0C0, // COLOR_SCROLLBAR: the face colour, so tracks are drawn checkered
    0x00808000, // COLOR_BACKGROUND
    0x00800000, // COLOR_ACTIVECAPTION
    0x00808080, // COLOR_INACTIVECAPTION
    0x00C0C0C0, // COLOR_MENU
    0x00FFFFFF, // COLOR_WINDOW
    0x00000000, // COLOR_WINDOWFRAME
    0x00000000, // COLOR_MENUTEXT
    0x00000000, // COLOR_WINDOWTEXT
    0x00FFFFFF, // COLOR_CAPTIONTEXT
    0x00C0C0C0, // COLOR_ACTIVEBORDER
    0x00C0C0C0, // COLOR_INACTIVEBORDER
    0x00808080, // COLOR_APPWORKSPACE
    0x00800000, // COLOR_HIGHLIGHT
    0x00FFFFFF, // COLOR_HIGHLIGHTTEXT
    0x00C0C0C0, // COLOR_BTNFACE
    0x00808080, // COLOR_BTNSHADOW
    0x00808080, // COLOR_GRAYTEXT
    0x00000000, // COLOR_BTNTEXT
    0x00C0C0C0, // COLOR_INACTIVECAPTIONTEXT
    0x00FFFFFF, // COLOR_BTNHIGHLIGHT
    0x00000000, // COLOR_3DDKSHADOW
    0x00C0C0C0, // COLOR_3DLIGHT: the face colour, as the classic scheme has it
    0x00000000, // COLOR_INFOTEXT
    0x00E1FFFF, // COLOR_INFOBK
};

std::mutex colour_mutex;
std::array<COLORREF, COLOR_INFOBK + 1> colours = default_colours;

} // namespace

using namespace kvt::user;

extern "C" {

KVT_API int WINAPI GetSystemMetrics(int nIndex) {
    RECT screen = screen_rect();
    int cx = screen.right - screen.left, cy = screen.bottom - screen.top;
    switch (nIndex) {
    case SM_CXSCREEN:
        return cx;
    case SM_CYSCREEN:
        return cy;
    case SM_CXFULLSCREEN:
        return cx;
    case SM_CYFULLSCREEN:
        return cy - 19;
    case SM_CXMAXTRACK:
        return cx + 12;
    case SM_CYMAXTRACK:
        return cy + 12;
    case SM_CXMAXIMIZED:
        return cx + 8;
    case SM_CYMAXIMIZED:
        return cy + 8;
    default:
        break;
    }
    for (const Metric& m : metrics)
        if (m.index == nIndex) return m.value;
    return 0;
}

KVT_API BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam,
                                          UINT fWinIni) {
    if (uiAction != SPI_GETWORKAREA) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<RECT*>(pvParam) = work_area();
    return TRUE;
}

KVT_API DWORD WINAPI GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex > COLOR_INFOBK) return 0;
    std::lock_guard lock(colour_mutex);
    return colours[size_t(nIndex)];
}

} // extern "C"
