// The picture and NewIcon procedures.
#include "controls/picture_controls.h"

#include "controls/screen_bitmaps.h"
#include "files/screen_fields.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <memory>
#include <string>

namespace regwiz {

namespace {

// Implements two window classes whose text decides what they show. A picture window keeps a
// heap-allocated record in its extra bytes, made on WM_CREATE and deleted on WM_DESTROY; its text
// is read as a bitmap file name on creation and on every text change, and painting uses the loaded
// result. An icon window keeps no state and looks its icon up from the text at each paint.
struct Picture {
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    ~Picture() {
        if (bitmap) DeleteObject(bitmap);
        if (palette) DeleteObject(palette);
    }
};

// Null before WM_CREATE has stored the record and after WM_DESTROY has cleared it, so callers that
// use the record test for it.
Picture* picture_of(HWND w) {
    return reinterpret_cast<Picture*>(GetWindowLongPtrA(w, 0));
}

// Reads the name back from the window, so the text must already be stored. Names are cut at 79
// characters. If loading fails, the bitmap is null and the control paints nothing.
void load_picture(HWND w) {
    char text[80] = {};
    GetWindowTextA(w, text, sizeof text);
    auto* p = picture_of(w);
    if (!p) return;
    *p = {};
    p->bitmap = load_screen_bitmap(text, &p->palette);
}

void paint_picture(HWND w, HDC dc) {
    auto* p = picture_of(w);
    if (!p || !p->bitmap) return;
    BITMAP info{};
    GetObjectA(p->bitmap, sizeof info, &info);
    RECT client{};
    GetClientRect(w, &client);
    // Centres the bitmap: 120 pixels in a 200-pixel client start at 40. A bitmap larger than the
    // client would give a negative offset, so it starts at 0 and loses its right or bottom part.
    int x = std::max<LONG>(0, (client.right - info.bmWidth) / 2);
    int y = std::max<LONG>(0, (client.bottom - info.bmHeight) / 2);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, p->bitmap);
    // The palette must be selected and realized before the copy for its colours to apply on a
    // palette display.
    HPALETTE old_palette = p->palette ? SelectPalette(dc, p->palette, FALSE) : nullptr;
    if (p->palette) RealizePalette(dc);
    BitBlt(dc, x, y, std::min<LONG>(client.right, info.bmWidth),
           std::min<LONG>(client.bottom, info.bmHeight), memory, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(dc, old_palette, FALSE);
    // The bitmap has to leave the memory context before that is deleted, so that it can be
    // selected again at the next paint.
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK picture_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // Comes before load_picture, which does nothing without a record.
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new Picture));
        load_picture(w);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first; load_picture then reads it from the
        // window.
        LRESULT r = DefWindowProcA(w, msg, wParam, lParam);
        load_picture(w);
        InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        // BeginPaint and EndPaint run even with no bitmap, because an update region left
        // unvalidated would bring WM_PAINT back endlessly.
        paint_picture(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_DESTROY:
        delete picture_of(w);
        // Clearing the slot keeps a later message from reaching the deleted record.
        SetWindowLongPtrA(w, 0, 0);
        return 0;
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

// An empty or unknown name falls through to the application icon.
LPCSTR icon_for(const std::string& name) {
    if (names_equal(name, "HAND") || names_equal(name, "STOP")) return IDI_HAND;
    if (names_equal(name, "QUESTION")) return IDI_QUESTION;
    if (names_equal(name, "EXCLAMATION")) return IDI_EXCLAMATION;
    if (names_equal(name, "ASTERISK") || names_equal(name, "INFORMATION")) return IDI_ASTERISK;
    return IDI_APPLICATION;
}

LRESULT CALLBACK new_icon_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(w, msg, wParam, lParam);
    char name[80] = {};
    GetWindowTextA(w, name, sizeof name);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // Icons loaded with a null instance are shared system icons and must not be destroyed.
    DrawIcon(dc, 0, 0, LoadIconA(nullptr, icon_for(name)));
    EndPaint(w, &ps);
    return 0;
}

} // namespace

void register_picture_classes(HINSTANCE instance) {
    WNDCLASSA wc{};
    // The picture is centred, so any change of size moves it and the whole window needs
    // repainting.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = picture_proc;
    // Room for the record pointer at offset 0, eight bytes in a 64-bit build.
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "picture";
    RegisterClassA(&wc);
    // The same structure serves the second class; fields not set again keep the values above.
    wc.lpfnWndProc = new_icon_proc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "NewIcon";
    RegisterClassA(&wc);
}

} // namespace regwiz
