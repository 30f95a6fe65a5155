// The setup launcher: which language buttons are enabled, where they lie over the logo, what
// each choice starts (a stand-in engine records it), Enter and Cancel, and one launcher at a
// time.
#include "languages.h"
#include "launcher_fixture.h"
#include "launcher_start.h"

#include <map>

namespace launchertest {
namespace {

using kvt::testing::DialogAnswer;

struct ButtonState {
    bool enabled;
    POINT at;
    SIZE size;
};

std::map<int, ButtonState> buttons_of(HWND dialog) {
    std::map<int, ButtonState> seen;
    for (const auto& l : gosetup::languages) {
        HWND b = GetDlgItem(dialog, l.control);
        RECT r{};
        GetWindowRect(b, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        seen[l.control] = {
            IsWindowEnabled(b) != FALSE, {r.left, r.top}, {r.right - r.left, r.bottom - r.top}};
    }
    return seen;
}

// The places for a 500x300 logo and 80x40 buttons: gx = 36, gy = 28; English at (21, 28),
// Spanish at (36, 96), Chinese1 at (268, 164) and Cancel beside it at (152, 164); no button
// covers another.
TEST(Launcher, OnlyLanguagesWithAnEngineAreEnabledAndTheButtonsLieOnTheLogo) {
    make_medium({"english", "deutsch"});
    std::map<int, ButtonState> seen;
    RECT client{};
    kvt::testing::answer_dialog("#150", [&](DialogAnswer& d) {
        seen = buttons_of(d.hwnd());
        GetClientRect(d.hwnd(), &client);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1006) << "English has the focus";
        d.press(IDCANCEL);
    });
    afx::App app;
    EXPECT_EQ(gosetup::run_launcher(app, "C:\\MEDIA"), 2);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 300);
    for (const auto& l : gosetup::languages) {
        bool expected = l.folder.empty() || l.folder == "english" || l.folder == "deutsch";
        EXPECT_EQ(seen[l.control].enabled, expected) << l.control;
        EXPECT_EQ(seen[l.control].size.cx, 80) << l.control;
        EXPECT_EQ(seen[l.control].size.cy, 40) << l.control;
    }
    const std::pair<int, POINT> places[] = {{1006, {21, 28}},
                                            {1011, {36, 96}},
                                            {1014, {268, 164}},
                                            {2, {152, 164}},
                                            {1009, {4 * 36 + 3 * 80 - 15, 28}},
                                            {1015, {4 * 36 + 3 * 80, 3 * 28 + 80}}};
    for (const auto& [control, at] : places) {
        EXPECT_EQ(seen[control].at.x, at.x) << control;
        EXPECT_EQ(seen[control].at.y, at.y) << control;
    }
    for (const auto& [one, first] : seen)
        for (const auto& [other, second] : seen) {
            if (one >= other) continue;
            const bool apart = first.at.x + first.size.cx <= second.at.x ||
                               second.at.x + second.size.cx <= first.at.x ||
                               first.at.y + first.size.cy <= second.at.y ||
                               second.at.y + second.size.cy <= first.at.y;
            EXPECT_TRUE(apart) << "buttons " << one << " and " << other << " overlap";
        }
    EXPECT_EQ(started(300), "") << "Cancel starts nothing";
}

struct Choice {
    const char* how;
    int press; // a button, or IDOK for Enter
    int code;
    const char* folder;
};

class LauncherChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(LauncherChoice, StartsTheEngineInItsFolderWithoutArguments) {
    make_medium({"english", "deutsch"});
    const Choice& c = GetParam();
    kvt::testing::answer_dialog("#150", [&](DialogAnswer& d) { d.press(c.press); });
    afx::App app;
    EXPECT_EQ(gosetup::run_launcher(app, "C:\\MEDIA"), c.code);
    std::string record = started();
    EXPECT_EQ(record, kvt::testing::root_dir() + "/c/MEDIA/install/" + c.folder + "|0|\n");
    EXPECT_EQ(GlobalFindAtomA("GoSetup"), 0) << "the marker goes with the launcher";
}

INSTANTIATE_TEST_SUITE_P(Choices, LauncherChoice,
                         ::testing::Values(Choice{"Enter", IDOK, 1001, "english"},
                                           Choice{"German", 1009, 1004, "deutsch"}),
                         [](const auto& info) { return std::string(info.param.how); });

// The marker holds while its launcher's window lives: a second launcher then ends without a
// window of its own. A marker a dead launcher left (added twice, no window) is freed, and the
// launcher runs and takes the marker with it when it ends.
TEST(Launcher, ASecondLauncherEndsWithoutAWindow) {
    make_medium({"english"});
    ATOM running = GlobalAddAtomA("GoSetup");
    HWND first = CreateWindowExA(0, "STATIC", "LAN Farlane Pro for Windows 95/NT", WS_POPUP, 0, 0,
                                 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(first, nullptr);
    afx::App app;
    EXPECT_EQ(gosetup::run_launcher(app, "C:\\MEDIA"), 0);
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
    DestroyWindow(first);
    GlobalDeleteAtom(running);
}

TEST(Launcher, AMarkerItsDeadLauncherLeftIsFreed) {
    make_medium({"english"});
    GlobalAddAtomA("GoSetup");
    GlobalAddAtomA("GoSetup");
    kvt::testing::answer_dialog("#150", [&](DialogAnswer& d) { d.press(IDCANCEL); });
    afx::App app;
    EXPECT_EQ(gosetup::run_launcher(app, "C:\\MEDIA"), 2);
    EXPECT_EQ(GlobalFindAtomA("GoSetup"), 0) << "the marker outlives the launcher";
}

TEST(Launcher, CodesOutsideTheTableInstallEnglish) {
    EXPECT_EQ(gosetup::folder_of(1010), "china2");
    EXPECT_EQ(gosetup::folder_of(1006), "dutch");
    EXPECT_EQ(gosetup::folder_of(4711), "english");
    EXPECT_EQ(gosetup::directory_of("C:\\MEDIA\\GOSETUP.EXE"), "C:\\MEDIA");
}

} // namespace
} // namespace launchertest
