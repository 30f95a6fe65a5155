// The terminal's About box is built from the version block of its own resources: without one
// it fell back to the utility library's defaults ("About Utilities", no product, no row for
// the program).
#include "kvtut32.h"

#include "testing/dialog_answer.h"

#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalAboutBox, ShowsTheProgramsNameProductAndVersion) {
    std::string caption, product, notice, row_name, row_version;
    kvt::testing::answer_dialog("About Telnet Termora", [&](kvt::testing::DialogAnswer& box) {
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
}

} // namespace
