// GetDeviceCaps for the screen and the DCs compatible with it, and GetNearestColor.
#include "bitmap_dib.h"
#include "dc.h"
#include "printer_hooks.h"

using namespace kvt::gdi;

extern "C" {

// Answers capability queries from fixed values and a few figures worked out from the screen size
// and the DC's kind. A handle find_dc does not know gets 0; printer hooks, when present, are asked
// next, and the switch serves what they decline. The colour query shares the lookup and takes its
// answer from the DC's own pixel conversion.
KVT_API int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    if (auto* printers = printer_dc_hooks()) {
        // The bool decides, not the value: an accepted query may well answer 0.
        if (int answer = 0; printers->device_caps(hdc, index, answer)) return answer;
    }
    SIZE screen = screen_size();
    bool memory = dc->dc_kind == DcKind::memory;
    int bits = dc->monochrome() ? 1 : 32;
    constexpr int dpi = 96;
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at 25.4 to the inch, scaled by ten to stay in integers: 1920 pixels give
        // 1920 * 254 / 960 = 508.
        return int(screen.cx * 254 / (dpi * 10));
    case VERTSIZE:
        return int(screen.cy * 254 / (dpi * 10));
    case HORZRES:
        return memory ? dc->surface_width() : int(screen.cx);
    case VERTRES:
        return memory ? dc->surface_height() : int(screen.cy);
    case DESKTOPHORZRES:
        return int(screen.cx);
    case DESKTOPVERTRES:
        return int(screen.cy);
    case BITSPIXEL:
        return bits;
    case PLANES:
        return 1;
    case NUMBRUSHES:
        return -1;
    case NUMPENS:
        return -1;
    case NUMMARKERS:
        return 0;
    case NUMFONTS:
        return 0;
    case NUMCOLORS:
        return bits == 1 ? 2 : -1;
    case PDEVICESIZE:
        return 0;
    case CURVECAPS:
        return CC_NONE;
    case LINECAPS:
        return LC_POLYLINE;
    case POLYGONALCAPS:
        return PC_POLYGON | PC_RECTANGLE;
    case TEXTCAPS:
        return TC_OP_CHARACTER | TC_UA_ABLE | TC_SO_ABLE | TC_SA_CONTIN;
    case CLIPCAPS:
        return CP_RECTANGLE;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
               RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
        return 36;
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the 36 by 36 pixel aspect: the root of 2592, rounded.
        return 51;
    case LOGPIXELSX:
        return dpi;
    case LOGPIXELSY:
        return dpi;
    case SIZEPALETTE:
        return 0;
    case NUMRESERVED:
        return 20;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    case BLTALIGNMENT:
        return 0;
    default:
        return 0;
    }
}

KVT_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    auto dc = find_dc(hdc);
    if (!dc) return CLR_INVALID;
    // Converting to a pixel and back yields the colour as the surface holds it.
    return colorref_from_pixel(dc->device_pixel(color));
}

} // extern "C"
