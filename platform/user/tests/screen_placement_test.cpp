// Placing windows on the screen without a display of its own (headless, 1024x768 from
// platform.ini): the work area, default places that keep the whole window in view, dialogs
// whose template puts the caption above the screen, windows restored to a place off it.
#include "dialog_template_builder.h"
#include "recorder.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kvt::user::tests;

namespace {

constexpr RECT headless_screen{0, 0, 1024, 768};

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class ScreenPlacement : public ::testing::Test {
  protected:
    void SetUp() override { register_recording_class(); }
};

TEST_F(ScreenPlacement, WorkAreaIsTheScreenWithoutPanels) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_TRUE(EqualRect(&area, &headless_screen));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ScreenPlacement, DefaultPlacesKeepTheWholeWindowOnScreen) {
    struct Case {
        const char* what;
        int cx, cy;
    };
    const Case cases[] = {
        {"default size", CW_USEDEFAULT, 0},
        {"a given size that fits", 600, 500},
        {"larger than the screen", 1500, 1200},
    };
    for (const Case& c : cases) {
        // Enough windows that the cascade would walk off the bottom right.
        for (int i = 0; i < 10; ++i) {
            HWND hwnd = CreateWindowExA(0, "Recording", c.what, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        0, c.cx, c.cy, nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(hwnd);
            RECT r{};
            GetWindowRect(hwnd, &r);
            EXPECT_TRUE(inside(r, headless_screen)) << c.what << " " << i << ": " << r.left << ","
                                                    << r.top << " " << r.right << "," << r.bottom;
            DestroyWindow(hwnd);
        }
    }
}

INT_PTR CALLBACK quiet_dialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST_F(ScreenPlacement, ADialogAtTheScreensCornerShowsItsCaption) {
    DialogSpec spec;
    spec.x = 1; // the client area at the corner: the caption and frame would be above it
    spec.y = 1;
    std::vector<BYTE> bytes = build_template(spec);
    HWND dialog = CreateDialogIndirectParamA(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr, quiet_dialog, 0);
    ASSERT_TRUE(dialog);
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    DestroyWindow(dialog);
}

// A template at (0, 0) gives the dialog no place of its own: over an owner it is centred on
// it, maximised or not; without one it is a program's main window and takes a main window's
// default place, a cascade step inside the screen.
TEST_F(ScreenPlacement, ADialogWithoutAPlaceIsCentredOverItsOwnerOrPlacedAsAMainWindow) {
    DialogSpec spec;
    spec.x = 0;
    spec.y = 0;
    std::vector<BYTE> bytes = build_template(spec);
    auto open_dialog = [&](HWND owner) {
        return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                          owner, quiet_dialog, 0);
    };
    HWND owner = CreateWindowExA(0, "Recording", "owner", WS_OVERLAPPEDWINDOW, 300, 200, 500, 400,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    for (int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
        ShowWindow(owner, show);
        HWND dialog = open_dialog(owner);
        ASSERT_TRUE(dialog);
        RECT over{}, r{};
        GetWindowRect(owner, &over);
        GetWindowRect(dialog, &r);
        EXPECT_LE(std::abs((over.left + over.right) - (r.left + r.right)), 2) << show;
        EXPECT_LE(std::abs((over.top + over.bottom) - (r.top + r.bottom)), 2) << show;
        DestroyWindow(dialog);
    }
    DestroyWindow(owner);

    HWND main_dialog = open_dialog(nullptr);
    ASSERT_TRUE(main_dialog);
    RECT r{};
    GetWindowRect(main_dialog, &r);
    EXPECT_GE(r.left, 12);
    EXPECT_GE(r.top, 12);
    EXPECT_TRUE(inside(r, headless_screen));
    DestroyWindow(main_dialog);
}

TEST_F(ScreenPlacement, ARestoredWindowComesBackOnScreen) {
    HWND hwnd = CreateWindowExA(0, "Recording", "restored", WS_OVERLAPPEDWINDOW, -300, -200, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    for (int first : {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED}) {
        MoveWindow(hwnd, -300, -200, 400, 300, TRUE);
        ShowWindow(hwnd, first);
        ShowWindow(hwnd, SW_RESTORE);
        RECT r{};
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, 0) << first;
        EXPECT_EQ(r.top, 0) << first;
        EXPECT_EQ(r.right - r.left, 400) << first;
        EXPECT_EQ(r.bottom - r.top, 300) << first;
    }
    DestroyWindow(hwnd);
}

} // namespace
