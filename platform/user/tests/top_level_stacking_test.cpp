// The z-order of top-level windows: a window that becomes active comes above the others (under
// any topmost window), as a click on a window behind others brings it forward, and the popups
// it owns with it.
#include "recorder.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvt::user::tests;

namespace {

HWND make_top(const char* title, DWORD ex_style = 0) {
    register_recording_class();
    HWND hwnd = CreateWindowExA(ex_style, "Recording", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

// Our top-level windows from the top down.
std::vector<HWND> stacking(std::initializer_list<HWND> ours) {
    std::vector<HWND> out;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(ours.begin(), ours.end(), w) != ours.end()) out.push_back(w);
    return out;
}

TEST(TopLevelStacking, ActivationBringsAWindowForwardUnderTopmostOnes) {
    HWND topmost = make_top("topmost", WS_EX_TOPMOST);
    HWND first = make_top("first");
    HWND second = make_top("second");
    kvt::testing::pump_messages();
    ASSERT_EQ(stacking({topmost, first, second}), (std::vector<HWND>{topmost, second, first}));

    SetActiveWindow(first);
    EXPECT_EQ(stacking({topmost, first, second}), (std::vector<HWND>{topmost, first, second}));

    recorder().seen.clear();
    SetActiveWindow(second);
    EXPECT_EQ(stacking({topmost, first, second}), (std::vector<HWND>{topmost, second, first}));
    // Brought forward before it hears it is active.
    auto seen = recorder().messages(second);
    auto moved = std::find(seen.begin(), seen.end(), UINT(WM_WINDOWPOSCHANGED));
    auto told = std::find(seen.begin(), seen.end(), UINT(WM_ACTIVATE));
    ASSERT_NE(moved, seen.end());
    EXPECT_LT(moved, told);

    // Already in front: activating again moves nothing.
    SetActiveWindow(first);
    recorder().seen.clear();
    SetActiveWindow(first);
    EXPECT_TRUE(recorder().windows_for(WM_WINDOWPOSCHANGING).empty());
    for (HWND w : {topmost, first, second}) DestroyWindow(w);
}

TEST(TopLevelStacking, AWindowsOwnedPopupsComeForwardWithItAndStayAboveIt) {
    HWND owner = make_top("owner");
    HWND other = make_top("other");
    HWND owned = CreateWindowExA(0, "Recording", "owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 30,
                                 30, 100, 60, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    kvt::testing::pump_messages();
    SetActiveWindow(other);
    ASSERT_EQ(stacking({owner, other, owned}).front(), other);
    // The owner activated (a dialog it owned closing, a click on it): its popup above it.
    SetActiveWindow(owner);
    EXPECT_EQ(stacking({owner, other, owned}), (std::vector<HWND>{owned, owner, other}));
    for (HWND w : {owned, other, owner}) DestroyWindow(w);
}

} // namespace
