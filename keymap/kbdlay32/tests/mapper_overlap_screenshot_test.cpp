// The mapper's four windows (Config keyboard, keypad, character set, function list) open and
// overlapping on a private X server: each is moved off the others in turn, and after every move
// what the server shows of each window must be what the window drew. The last screen is kept
// beside the tests as a PNG for a person to look at.
#include "mapper_windows_on_x.h"

#include "display/x11/x11_window.h"
#include "testing/snapshot.h"
#include "win/gdi.h"

// Xlib's macros come last, after every header that could use the names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

using namespace mapper_test;
using namespace std::chrono_literals;

namespace {

using CreateFunction = HWND(WINAPI*)(LPKEYMAPRECORD, int, HWND, HWND, int);

// The whole screen as the server shows it.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t rgb_of(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

class MapperWindowsOnX : public MapperWindowOnXTest {
  protected:
    void SetUp() override {
        MapperWindowOnXTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peer = XOpenDisplay(xvfb.display_name().c_str());
        ASSERT_TRUE(peer);
        kvt::testing::set_unanswered_limit(2s); // a dialog nobody expects fails the test
        for (int c = 0; c < 128; ++c) {
            left[c] = BYTE(c + 0x80);
            right[c] = BYTE(c + 0x80);
        }
        record.host_to_pc_left = left;
        record.host_to_pc_right = right;
    }
    void TearDown() override {
        for (HWND w : {charset, fnlist})
            if (w && IsWindow(w)) DestroyWindow(w);
        if (peer) XCloseDisplay(peer);
        MapperWindowOnXTest::TearDown();
    }

    CreateFunction export_of(const char* name) const {
        return reinterpret_cast<CreateFunction>(
            reinterpret_cast<void*>(GetProcAddress(library.module, name)));
    }

    // Pumps our messages and lets the server's events arrive, for a while.
    void settle(std::chrono::milliseconds how_long = 300ms) {
        auto until = std::chrono::steady_clock::now() + how_long;
        while (std::chrono::steady_clock::now() < until) {
            XSync(peer, False);
            kvt::testing::pump_messages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    Screen grab_screen() const {
        Screen s;
        ::Window root = DefaultRootWindow(peer);
        XWindowAttributes a{};
        XGetWindowAttributes(peer, root, &a);
        s.width = a.width;
        s.height = a.height;
        XImage* image =
            XGetImage(peer, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return s;
        s.pixels.resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                s.pixels[size_t(y) * size_t(a.width) + size_t(x)] =
                    uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }

    // Where the server has each viewable top-level X window, bottom first.
    std::vector<std::pair<::Window, RECT>> stacking() const {
        std::vector<std::pair<::Window, RECT>> out;
        ::Window root = DefaultRootWindow(peer), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(peer, root, &root, &parent, &children, &count)) return out;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(peer, children[i], &a) || a.map_state != IsViewable) continue;
            out.push_back({children[i], RECT{a.x, a.y, a.x + a.width, a.y + a.height}});
        }
        if (children) XFree(children);
        return out;
    }

    struct Comparison {
        int compared = 0;  // pixels of the window the server shows, not covered by another
        int differing = 0; // of those, the ones unlike what the window drew
    };
    // The first differing pixel found is described in *where.
    Comparison compare(HWND hwnd, const Screen& screen, std::string* where) const {
        const ::Window xid = kvt::display::x11::x11_window_of(hwnd);
        auto stack = stacking();
        auto self = std::find_if(stack.begin(), stack.end(),
                                 [&](const auto& entry) { return entry.first == xid; });
        if (self == stack.end()) {
            *where = "not shown";
            return {};
        }
        const RECT on_screen = self->second;
        std::vector<RECT> above;
        for (auto it = self + 1; it != stack.end(); ++it) above.push_back(it->second);

        const std::string png = kvt::testing::root_dir() + "/surface.png";
        if (!kvt::testing::snapshot(hwnd, png)) {
            *where = "no snapshot";
            return {};
        }
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> drawn(
            cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy);
        const int width = cairo_image_surface_get_width(drawn.get());
        const int height = cairo_image_surface_get_height(drawn.get());
        const int stride = cairo_image_surface_get_stride(drawn.get());
        const unsigned char* data = cairo_image_surface_get_data(drawn.get());
        Comparison result;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                POINT p{on_screen.left + x, on_screen.top + y};
                if (p.x < 0 || p.y < 0 || p.x >= screen.width || p.y >= screen.height) continue;
                bool covered = std::any_of(above.begin(), above.end(),
                                           [&](const RECT& r) { return PtInRect(&r, p); });
                if (covered) continue;
                ++result.compared;
                uint32_t want = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
                uint32_t got = screen.at(p.x, p.y);
                if (want == got) continue;
                if (result.differing++ == 0) {
                    std::ostringstream text;
                    text << "at (" << x << "," << y << ") drawn " << std::hex << want << " shown "
                         << got;
                    *where = text.str();
                }
            }
        return result;
    }

    void write_png(const Screen& s, const std::string& path) const {
        cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
        cairo_surface_flush(png);
        unsigned char* data = cairo_image_surface_get_data(png);
        int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = s.at(x, y);
        cairo_surface_mark_dirty(png);
        cairo_surface_write_to_png(png, path.c_str());
        cairo_surface_destroy(png);
    }

    Display* peer = nullptr;
    HWND charset = nullptr;
    HWND fnlist = nullptr;
    BYTE left[128] = {};
    BYTE right[128] = {};
};

TEST_F(MapperWindowsOnX, EveryWindowShowsWhatItDrewAfterAnotherMovesOffIt) {
    load_map("US101.KQV");
    copy_shipped("STD.DQV");
    std::snprintf(record.pad_file_name, KM_NAME_SIZE, "C:\\MAPS\\STD.DQV");
    ASSERT_NE(open_keyboard(1), nullptr);
    keypad = library.pad_create(&record, 0, terminal, terminal, 1);
    ASSERT_NE(keypad, nullptr);
    charset = export_of("WsCSCreate")(&record, 0, terminal, terminal, 1);
    ASSERT_NE(charset, nullptr);
    fnlist = export_of("WsFnListCreate")(&record, 0, terminal, terminal, 1);
    ASSERT_NE(fnlist, nullptr);

    struct Placed {
        const char* name;
        HWND hwnd;
    };
    const Placed windows[] = {{"keyboard", keyboard},
                              {"keypad", keypad},
                              {"character set", charset},
                              {"function list", fnlist}};
    // Piled up, each partly over the one before.
    for (int i = 0; i < 4; ++i) {
        SetWindowPos(windows[i].hwnd, HWND_TOP, 20 + 60 * i, 20 + 50 * i, 0, 0, SWP_NOSIZE);
        ShowWindow(windows[i].hwnd, SW_SHOWNORMAL);
    }
    settle(500ms);

    auto check_all = [&](const std::string& after, bool all_in_sight = true) {
        Screen screen = grab_screen();
        EXPECT_FALSE(screen.pixels.empty());
        if (screen.pixels.empty()) return screen;
        for (const Placed& w : windows) {
            std::string where;
            Comparison c = compare(w.hwnd, screen, &where);
            if (all_in_sight) {
                EXPECT_GT(c.compared, 1000) << w.name << " after " << after << ": " << where;
            }
            EXPECT_EQ(c.differing, 0) << w.name << " after " << after << ": " << where;
        }
        return screen;
    };
    check_all("opening");

    // The top one first, each moved off those under it, then back over them.
    const POINT away[] = {{600, 20}, {700, 420}, {20, 470}, {380, 300}};
    for (int i = 3; i >= 0; --i) {
        RECT r;
        GetWindowRect(windows[i].hwnd, &r);
        SetWindowPos(windows[i].hwnd, nullptr, away[i].x, away[i].y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        settle();
        check_all(std::string("moving the ") + windows[i].name + " off");
        SetWindowPos(windows[i].hwnd, nullptr, r.left, r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        settle();
        check_all(std::string("moving the ") + windows[i].name + " back");
    }

    // The keyboard brought up over the rest: its group boxes and the space beside the
    // national-set list show the window's own colour, as the server shows them.
    SetWindowPos(keyboard, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    settle();
    check_all("raising the keyboard", false); // it hides the keypad

    // Laid side by side for the kept picture, the keyboard still on top.
    const POINT tiled[] = {{0, 0}, {640, 0}, {0, 380}, {420, 380}};
    for (int i = 3; i >= 0; --i)
        SetWindowPos(windows[i].hwnd, nullptr, tiled[i].x, tiled[i].y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    Screen screen = check_all("laying them side by side", false);
    auto shown_at = [&](int client_x, int client_y) {
        POINT p{client_x, client_y};
        ClientToScreen(keyboard, &p);
        return screen.at(p.x, p.y);
    };
    const uint32_t background = rgb_of(GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(shown_at(144, 30), background);  // inside "Shift State", between its boxes
    EXPECT_EQ(shown_at(300, 60), background);  // inside "Lock", left of its boxes
    EXPECT_EQ(shown_at(395, 100), background); // right of the national-set list
    EXPECT_EQ(shown_at(11, 40), rgb_of(GetSysColor(COLOR_3DSHADOW))); // an etched group line

    const std::string png = std::string(KBDLAY32_TEST_OUTPUT_DIR) + "/mapper_windows.png";
    std::filesystem::remove(png);
    write_png(screen, png);
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

} // namespace
