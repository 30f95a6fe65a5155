// The StaticText superclass of "static": the base procedure does everything but drawing.
#include "controls/static_text.h"

#include "controls/box_3d.h"

namespace regwiz {

namespace {

// Draws a framed text in place of the system control's own look, and leaves the rest to the base
// procedure saved at registration. Painting reads text, style and enabled state anew each time, so
// nothing is cached here. Changes of text or state only invalidate the window, and the next
// WM_PAINT shows them.
constexpr UINT wizard_class_style = 0x400B; // redraws on resize, double clicks, global
// Set before the class is registered, because messages reach it from the first one a new window
// gets.
WNDPROC base_static = nullptr;

void paint(HWND window, HDC dc) {
    RECT r{};
    GetClientRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    auto style = static_cast<UINT>(GetWindowLongA(window, GWL_STYLE));
    if (style & static_text_sunken) {
        draw_3d_box(dc, false, r.left, r.top, w, h, true);
    } else if (style & static_text_raised) {
        draw_3d_box(dc, true, r.left, r.top, w, h, true);
    } else {
        draw_3d_box(dc, false, r.left, r.top, w, h, true);
        // The inner box is inset by one pixel on each side: a 100 by 20 control gets a 98 by 18
        // box at (1, 1).
        draw_3d_box(dc, true, r.left + 1, r.top + 1, w - 2, h - 2, false);
    }
    InflateRect(&r, -1, -1);
    // Holds 126 characters and the terminator; GetWindowTextA cuts longer text.
    char text[127] = {};
    GetWindowTextA(window, text, sizeof text);
    // The text follows the parent's font; with none set, the DC keeps its default and there is
    // nothing to put back afterwards.
    auto font = reinterpret_cast<HFONT>(SendMessageA(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(window) ? RGB(0, 0, 0) : shadow_colour);
    UINT align = (style & 3) == SS_CENTER  ? DT_CENTER
                 : (style & 3) == SS_RIGHT ? DT_RIGHT
                                           : DT_LEFT;
    DrawTextA(dc, text, -1, &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (old_font) SelectObject(dc, old_font);
}

LRESULT CALLBACK static_text_proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The base class would draw its own text: it is kept from drawing and we draw.
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        LRESULT result = CallWindowProcA(base_static, window, msg, wParam, lParam);
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        // The text is redrawn over the old one without an erase, as paint draws the frame boxes
        // first.
        if (IsWindowVisible(window)) InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    default:
        return CallWindowProcA(base_static, window, msg, wParam, lParam);
    }
}

} // namespace

BOOL RegisterStaticTextClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, "StaticText", &wc)) return TRUE;
    // Starting from the system class keeps the extra window bytes its procedure relies on; only
    // the fields set below differ.
    if (!GetClassInfoA(nullptr, "static", &wc)) return FALSE;
    base_static = wc.lpfnWndProc;
    wc.lpfnWndProc = static_text_proc;
    wc.style = wizard_class_style;
    wc.hInstance = instance;
    wc.lpszClassName = "StaticText";
    return RegisterClassA(&wc) != 0;
}

} // namespace regwiz
