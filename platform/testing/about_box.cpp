// Reading a program's About box: answered through the dialog answers, painted first so that
// the icon's and the logo's pixels are there to read.
#include "testing/about_box.h"

#include "testing/dialog_answer.h"
#include "win/gdi.h"

namespace kvt::testing {
namespace {

// The controls of the version box, and of the older box where they differ.
struct AboutControls {
    int icon, logo, product, notice;
};
constexpr AboutControls version_box{1000, 1004, 1001, 1002};
constexpr AboutControls older_box{400, 404, 405, 403};

void read_logo(HWND control, AboutBoxSeen& seen) {
    RECT area{};
    if (!control || !GetClientRect(control, &area)) return;
    seen.logo_width = area.right;
    seen.logo_height = area.bottom;
    HDC dc = GetDC(control);
    seen.logo.reserve(size_t(area.right) * size_t(area.bottom));
    for (int y = 0; y < area.bottom; ++y)
        for (int x = 0; x < area.right; ++x) seen.logo.push_back(GetPixel(dc, x, y));
    ReleaseDC(control, dc);
}

} // namespace

std::shared_ptr<AboutBoxSeen> read_about_box(const std::string& caption) {
    auto seen = std::make_shared<AboutBoxSeen>();
    answer_dialog(caption, [seen](DialogAnswer& box) {
        const AboutControls& ids =
            GetDlgItem(box.hwnd(), version_box.logo) ? version_box : older_box;
        RedrawWindow(box.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(box.hwnd());
        HWND icon = GetDlgItem(box.hwnd(), ids.icon);
        HDC dc = GetDC(icon);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (GetPixel(dc, x, y) != face) ++seen->icon_pixels;
        ReleaseDC(icon, dc);
        read_logo(GetDlgItem(box.hwnd(), ids.logo), *seen);
        char text[256] = {};
        GetWindowTextA(box.hwnd(), text, int(sizeof text));
        seen->caption = text;
        seen->product = box.text(ids.product);
        seen->notice = box.text(ids.notice);
        seen->company = box.text(1003);
        seen->owner = box.text(1005);
        seen->row_name = box.text(1100);
        seen->row_version = box.text(1200);
        box.press(IDOK);
    });
    return seen;
}

} // namespace kvt::testing
