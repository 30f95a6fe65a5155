// The terminal's About box is built from the version block of its own resources: without one
// it fell back to the utility library's defaults ("About Utilities", no product, no row for
// the program). It shows the program's icon, which the icon's own control had painted over.
#include "kvtut32.h"

#include "testing/dialog_answer.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalAboutBox, ShowsTheProgramsNameProductAndVersion) {
    std::string caption, product, notice, row_name, row_version;
    int icon_pixels = 0;
    kvt::testing::answer_dialog("About Telnet Termora", [&](kvt::testing::DialogAnswer& box) {
        RedrawWindow(box.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(box.hwnd());
        // The icon's control (1000), as the box shows it: pixels other than the dialog's grey.
        HWND icon = GetDlgItem(box.hwnd(), 1000);
        HDC dc = GetDC(icon);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (GetPixel(dc, x, y) != face) ++icon_pixels;
        ReleaseDC(icon, dc);
        char text[256] = {};
        GetWindowTextA(box.hwnd(), text, int(sizeof text));
        caption = text;
        product = box.text(1001);
        notice = box.text(1002);
        row_name = box.text(1100);
        row_version = box.text(1200);
        box.press(IDOK);
    });
    // As the program's About command calls it: its resource module, the "trmvue32" icon.
    const HMODULE modules[] = {GetModuleHandleA(nullptr)};
    ProAboutKVT(nullptr, modules, 1, "trmvue32");
    EXPECT_EQ(caption, "About Telnet Termora");
    EXPECT_EQ(product, "Telnet Termora");
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(row_name, "TRMVUE32.EXE");
    EXPECT_EQ(row_version, ": 4.0");
    EXPECT_GT(icon_pixels, 50) << "no icon shown";
}

} // namespace
