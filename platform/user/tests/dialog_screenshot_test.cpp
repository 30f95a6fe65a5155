// A dialog with every kind of control, shown on a private X server and grabbed from it: the
// picture is written as a PNG and kept as a smoke test of the frame, the caption, the menu bar
// and the controls drawn together (not a pixel-exact golden).
#include <gtest/gtest.h>

#include "display/x11/x11_window.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/xvfb.h"
#include "win/gdi.h"
#include "win/user.h"

// Xlib's macros come last, after every header that could use the names.
#include "x11_pump.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr WORD classic_dialog_id = 100; // IDD_CLASSIC of the resource test library
constexpr int list_id = 1003;           // IDC_LIST
constexpr int combo_id = 1004;          // IDC_COMBO

INT_PTR CALLBACK classic_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    for (const char* item : {"Gamma", "Alpha", "Beta"})
        SendDlgItemMessageA(dialog, list_id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : {"First", "Second"})
        SendDlgItemMessageA(dialog, combo_id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(dialog, combo_id, CB_SETCURSEL, 0, 0);
    return TRUE;
}

class DialogScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        peer = XOpenDisplay(xvfb.display_name().c_str());
        ASSERT_TRUE(peer);
        library = LoadLibraryA("RCTESTLANG.DLL");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override {
        if (library) FreeLibrary(library);
        if (peer) XCloseDisplay(peer);
        xvfb.stop();
    }

    template <typename Condition>
    bool run_until(Condition condition, std::chrono::milliseconds limit = 5s) {
        return kvt::user::tests::pump_x11_until(peer, condition, limit);
    }

    kvt::testing::Xvfb xvfb;
    Display* peer = nullptr;
    HMODULE library = nullptr;
};

TEST_F(DialogScreenshot, ClassicDialogWithEveryControlKindIsDrawn) {
    WNDCLASSA custom{};
    custom.lpfnWndProc = DefWindowProcA;
    custom.hInstance = library;
    custom.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
    custom.lpszClassName = "KvtCustom"; // the custom control the template names
    ASSERT_NE(RegisterClassA(&custom), 0);

    HWND dialog =
        CreateDialogParamA(library, MAKEINTRESOURCEA(classic_dialog_id), nullptr, classic_proc, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    ::Window xid = kvt::display::x11::x11_window_of(dialog);
    ASSERT_TRUE(xid);
    ASSERT_TRUE(run_until([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(peer, xid, &a) && a.map_state == IsViewable;
    }));
    run_until([] { return false; }, 300ms); // let every paint finish

    RECT frame;
    GetWindowRect(dialog, &frame);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    XImage* image =
        XGetImage(peer, xid, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(png);
    unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    std::set<uint32_t> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto pixel = uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = pixel;
            colours.insert(pixel);
        }
    XDestroyImage(image);
    cairo_surface_mark_dirty(png);

    // Not blank: the caption colour, the face of the dialog and more besides.
    COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    uint32_t caption_pixel = (uint32_t(GetRValue(caption)) << 16) |
                             (uint32_t(GetGValue(caption)) << 8) | GetBValue(caption);
    EXPECT_TRUE(colours.count(caption_pixel));
    EXPECT_GE(colours.size(), 6u);

    std::string path = std::string(USER_TEST_OUTPUT_DIR) + "/dialog-controls.png";
    EXPECT_EQ(cairo_surface_write_to_png(png, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(png);
    std::cout << "screenshot: " << path << "\n";
    DestroyWindow(dialog);
}

} // namespace
