// Reading a program's About box: answered through the dialog answers, painted first so that
// the icon's pixels are there to count.
#include "testing/about_box.h"

#include "testing/dialog_answer.h"
#include "win/gdi.h"

namespace kvt::testing {

std::shared_ptr<AboutBoxSeen> read_about_box(const std::string& caption) {
    auto seen = std::make_shared<AboutBoxSeen>();
    answer_dialog(caption, [seen](DialogAnswer& box) {
        RedrawWindow(box.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(box.hwnd());
        HWND icon = GetDlgItem(box.hwnd(), 1000);
        HDC dc = GetDC(icon);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (GetPixel(dc, x, y) != face) ++seen->icon_pixels;
        ReleaseDC(icon, dc);
        char text[256] = {};
        GetWindowTextA(box.hwnd(), text, int(sizeof text));
        seen->caption = text;
        seen->product = box.text(1001);
        seen->notice = box.text(1002);
        seen->company = box.text(1003);
        seen->owner = box.text(1005);
        seen->row_name = box.text(1100);
        seen->row_version = box.text(1200);
        box.press(IDOK);
    });
    return seen;
}

} // namespace kvt::testing
