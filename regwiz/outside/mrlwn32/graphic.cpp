// A graphic shown to the user: the BMP file in a small modal window captioned
// "Registration" with an OK button, loaded through the bitmap library.
#include "library_state.h"

#include "bmpkit32.h"
#include "user/dialogs/template_builder.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace mrlwn32 {

namespace {

// Shows a bitmap in a modal dialog built in memory. The exported call loads the bitmap and its
// optional palette, sizes the dialog around them and passes this record as the dialog's parameter;
// the dialog procedure stores the pointer and paints from it. The record lives on the caller's
// stack, which is sound because the dialog call returns only once the window is gone. The bitmap
// and palette are deleted after that.
struct Shown {
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    SIZE size{};
};

INT_PTR CALLBACK graphic_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return TRUE;
    case WM_PAINT: {
        auto* shown = reinterpret_cast<Shown*>(GetWindowLongPtrA(dialog, DWLP_USER));
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        if (shown && shown->bitmap) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, shown->bitmap);
            // The palette must be selected and realized before the copy, or a palette display
            // would map the bitmap's colours to whatever was in use.
            HPALETTE old_palette =
                shown->palette ? SelectPalette(dc, shown->palette, FALSE) : nullptr;
            if (shown->palette) RealizePalette(dc);
            BitBlt(dc, 8, 8, shown->size.cx, shown->size.cy, memory, 0, 0, SRCCOPY);
            if (old_palette) SelectPalette(dc, old_palette, FALSE);
            // The bitmap is taken out of the memory DC first, since GDI does not delete a bitmap
            // that is still selected.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND:
        // Escape and the close box arrive as IDCANCEL and end the dialog like OK, so any way of
        // closing counts as shown.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

} // namespace mrlwn32

using namespace mrlwn32;

extern "C" KVT_API int WINAPI MrlShowGraphic(const MrlGraphic* graphic) {
    // The record must state its size as 16; any other value is refused before the path is read.
    if (!graphic || graphic->size != sizeof(std::uint32_t) * 4 || !graphic->path) return 0;
    HMODULE kit = LoadLibraryA("BMPKIT32.DLL");
    if (!kit) return 0;
    auto load = reinterpret_cast<MARLOWENLOADBITMAPPROC>(GetProcAddress(kit, "MarlowenLoadBitmap"));
    Shown shown;
    if (load) shown.bitmap = load(graphic->path, &shown.palette);
    int result = 0;
    if (shown.bitmap) {
        BITMAP info{};
        GetObjectA(shown.bitmap, sizeof info, &info);
        shown.size = {info.bmWidth, info.bmHeight};
        LONG units = GetDialogBaseUnits();
        int base_x = LOWORD(units) ? LOWORD(units) : 8, base_y = HIWORD(units) ? HIWORD(units) : 16;
        // Pixels become dialog units, four to the base width and eight to the base height, with 8
        // pixels of margin on each side. With a base of 8 by 16, a 320 by 200 bitmap gives cx =
        // 336 * 4 / 8 + 1 = 169 and cy = 216 * 8 / 16 + 24 = 132, the 24 being room for the
        // button.
        auto cx = short((info.bmWidth + 16) * 4 / base_x + 1);
        auto cy = short((info.bmHeight + 16) * 8 / base_y + 24);
        if (cx < 60) cx = 60;
        kvt::user::TemplateBuilder t(
            "Registration", cx, cy, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
        t.item(kvt::user::ItemClass::button, IDOK, "OK", short(cx / 2 - 20), short(cy - 18), 40, 14,
               BS_DEFPUSHBUTTON | WS_TABSTOP);
        result = DialogBoxIndirectParamA(application().instance, t.get(), graphic->owner,
                                         graphic_proc, reinterpret_cast<LPARAM>(&shown)) == IDOK;
        DeleteObject(shown.bitmap);
        if (shown.palette) DeleteObject(shown.palette);
    }
    FreeLibrary(kit);
    return result;
}
