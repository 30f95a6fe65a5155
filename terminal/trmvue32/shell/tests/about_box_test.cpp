// The terminal's About box is built from the version block of its own resources: without one
// it fell back to the utility library's defaults ("About Utilities", no product, no row for
// the program). It shows the program's icon, which the icon's own control had painted over,
// the suite's logo and, on a fresh root, the system's user as the registered owner, with no
// company.
#include "kvtut32.h"

#include "testing/about_box.h"
#include "testing/dialog_answer.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// The user the platform names as the system's registered owner.
std::string platform_user() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? pw->pw_name : "User";
}

TEST(TerminalAboutBox, ShowsTheProgramsNameProductAndVersion) {
    const auto seen = kvt::testing::read_about_box("About Telnet Termora");
    // As the program's About command calls it: its resource module, the "trmvue32" icon.
    const HMODULE modules[] = {GetModuleHandleA(nullptr)};
    ProAboutKVT(nullptr, modules, 1, "trmvue32");
    EXPECT_EQ(seen->caption, "About Telnet Termora");
    EXPECT_EQ(seen->product, "Telnet Termora");
    EXPECT_FALSE(seen->notice.empty());
    EXPECT_EQ(seen->row_name, "TRMVUE32.EXE");
    EXPECT_EQ(seen->row_version, ": 4.0");
    EXPECT_GT(seen->icon_pixels, 50) << "no icon shown";
    // The logo fills its corner of the logo's control.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int logo_pixels = 0;
    for (int y = 0; y < std::min(seen->logo_height, 32); ++y)
        for (int x = 0; x < std::min(seen->logo_width, 180); ++x)
            if (seen->logo[size_t(y * seen->logo_width + x)] != face) ++logo_pixels;
    EXPECT_EQ(logo_pixels, 180 * 32) << "no logo shown";
    EXPECT_EQ(seen->owner, platform_user());
    EXPECT_EQ(seen->company, "");
}

} // namespace
