// Centring pop-ups and filter lists from string resources.
#include "kvtut32_library.h"

#include "win/user.h"

#include <string>
#include <vector>

namespace {

// Checks pop-up placement and the conversion of string resources into filter lists. The fixture
// loads the library and registers a window class, which the popup helper needs before it can
// create anything. The placement test builds real windows, lets the library move them and reads
// their rectangles back. The filter test takes its strings from a resource library that it loads
// and frees itself.
class WindowHelpers : public Kvtut32Test {
  protected:
    void SetUp() override {
        Kvtut32Test::SetUp();
        ASSERT_TRUE(kv.load());
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "PopupTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    static HWND popup(int x, int y, int w, int h) {
        return CreateWindowExA(0, "PopupTest", "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
    }
};

struct CentreCase {
    RECT parent; // right/bottom 0: no parent
    SIZE window;
    POINT expected;
};

TEST_F(WindowHelpers, CentresOverTheParentOrTheScreenAndStaysOnIt) {
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // In the first case the left edge is 100 + (400 - 200) / 2 = 200. In the second, centring
    // would give cx and cy + 50, so the window is pulled back to the screen's far edges; in the
    // third, -350 and -250 become 0.
    const std::vector<CentreCase> cases = {
        {{100, 100, 500, 400}, {200, 100}, {200, 200}},
        {{cx - 100, cy - 50, cx + 300, cy + 250}, {200, 100}, {cx - 200, cy - 100}},
        {{-400, -300, -100, -100}, {200, 100}, {0, 0}},
        {{0, 0, 0, 0}, {200, 100}, {(cx - 200) / 2, (cy - 100) / 2}},
    };
    for (const CentreCase& c : cases) {
        HWND parent = nullptr;
        if (c.parent.right || c.parent.bottom)
            parent = popup(c.parent.left, c.parent.top, c.parent.right - c.parent.left,
                           c.parent.bottom - c.parent.top);
        // The start at 5, 5 differs from the expected positions, so a window that was never moved
        // fails.
        HWND window = popup(5, 5, c.window.cx, c.window.cy);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(kv.CenterPopupKVT(window, parent, TRUE), 1);
        RECT r{};
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.expected.x) << "parent left " << c.parent.left;
        EXPECT_EQ(r.top, c.expected.y) << "parent top " << c.parent.top;
        EXPECT_EQ(r.right - r.left, c.window.cx);
        EXPECT_EQ(r.bottom - r.top, c.window.cy);
        DestroyWindow(window);
        if (parent) DestroyWindow(parent);
    }
}

TEST_F(WindowHelpers, FilterListsSplitAtTheLastCharacter) {
    HMODULE strings = LoadLibrary("KVTFILTERS.DLL");
    ASSERT_NE(strings, nullptr);
    struct Case {
        UINT id;
        std::string expected; // with its terminators
    };
    // Explicit lengths are needed because the strings contain null bytes. In the third, each byte
    // of the separator becomes a null, which gives two nulls between the parts.
    const std::vector<Case> cases = {
        {1, std::string("Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0\0", 46)},
        {2, std::string("Scripts\0*.sqv\0\0", 15)},
        {3, std::string("K\xc3\xa4se\0\0*.k\0\0\0", 13)}, // a two-byte separator
    };
    for (const Case& c : cases) {
        // The x filler makes a terminator that was not written show up in the comparison.
        std::vector<char> buffer(80, 'x');
        EXPECT_EQ(kv.LoadFilterKVT(strings, c.id, buffer.data(), int(buffer.size())), 1);
        EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected) << "string " << c.id;
    }
    char missing[4] = {'x', 'x', 'x', 'x'};
    // An unknown string yields an empty list of two nulls, and the bytes after it stay untouched.
    EXPECT_EQ(kv.LoadFilterKVT(strings, 99, missing, 4), 0);
    EXPECT_EQ(missing[0], '\0');
    EXPECT_EQ(missing[1], '\0');
    EXPECT_EQ(missing[2], 'x');
    FreeLibrary(strings);
}

} // namespace
