// The mapper's windows opened with no stored place: each lies on the screen, shows every key, cell
// and control it holds without scrolling, and can be made smaller and larger again by its frame.
#include "mapper_windows.h"

#include "win/user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace mapper_test;

namespace {

// Each test opens one of the mapper's windows, measures it in screen coordinates and destroys it
// before the next case opens another. The innermost visible windows are gathered by walking the
// child tree, and those reaching outside the client area are turned into readable strings, so that
// every hidden control becomes a failure of its own. The keyboard and keypad come from the
// fixture's open helpers, the character set window from an export looked up by ordinal. Messages
// are pumped after each window is opened and again after it is destroyed.
constexpr int create_charset_ordinal = 7;

// GetClientRect gives a rectangle starting at 0,0, so it is shifted to where the corner lies on
// the screen and can be compared with GetWindowRect. A 300 by 200 client at 50,80 becomes
// 50,80-350,280.
RECT client_on_screen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&client, corner.x, corner.y);
    return client;
}

// Shared edges count as inside: a child ending at 350 fits a client area that ends at 350.
bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void collect_leaves(HWND parent, std::vector<HWND>& leaves) {
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        // A hidden window is dropped together with its whole subtree, as nothing below it can be
        // seen either.
        if (!IsWindowVisible(w)) continue;
        // A window with children is a container and is not measured itself; its children are
        // measured instead.
        if (GetWindow(w, GW_CHILD))
            collect_leaves(w, leaves);
        else
            leaves.push_back(w);
    }
}

// The visible controls, keys and panes of a window that its client area does not show whole;
// the rule line across the keyboard window is drawn wider than any window on purpose.
std::vector<std::string> hidden_content(HWND window) {
    std::vector<HWND> leaves;
    collect_leaves(window, leaves);
    const RECT client = client_on_screen(window);
    std::vector<std::string> hidden;
    for (HWND leaf : leaves) {
        // The low five bits of a static control's style hold its type, so the mask keeps the other
        // style bits out of the comparison.
        if ((GetWindowLongA(leaf, GWL_STYLE) & 0x1f) == SS_BLACKRECT) continue;
        RECT r{};
        GetWindowRect(leaf, &r);
        if (!inside(r, client)) {
            char text[64] = {};
            GetWindowTextA(leaf, text, sizeof text);
            hidden.push_back(std::string("\"") + text + "\" at " + std::to_string(r.left) + "," +
                             std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                             std::to_string(r.bottom));
        }
    }
    return hidden;
}

void expect_fits_and_sizes(HWND window, bool sizeable) {
    // A failed assertion leaves this helper but not the test that called it, so callers go on and
    // must cope with a null window.
    ASSERT_NE(window, nullptr);
    RECT frame{};
    GetWindowRect(window, &frame);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_TRUE(inside(frame, screen))
        << frame.left << "," << frame.top << "-" << frame.right << "," << frame.bottom;
    for (const std::string& what : hidden_content(window)) ADD_FAILURE() << "hidden: " << what;
    if (!sizeable) return;
    // The frame allows the window smaller than it opened, and back to the size that shows all.
    MINMAXINFO limits{};
    // The limits start from the system's own values, so a window that leaves the message unhandled
    // is still judged by meaningful numbers.
    limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    limits.ptMaxTrackSize = POINT{screen.right, screen.bottom};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // Strictly less, because a minimum equal to the opening size would leave no room to shrink;
    // the maximum may equal it.
    EXPECT_LT(limits.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_LT(limits.ptMinTrackSize.y, frame.bottom - frame.top);
    EXPECT_GE(limits.ptMaxTrackSize.x, frame.right - frame.left);
    EXPECT_GE(limits.ptMaxTrackSize.y, frame.bottom - frame.top);
}

struct MapperWindowFit : MapperWindowTest {};

TEST_F(MapperWindowFit, KeyboardShowsEveryKeyInBothModesAndEverySize) {
    for (const char* file : {"US101.KQV", "US84.KQV", "US122.KQV"}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(file) + (mode ? " config" : " active"));
            // The previous round's names and map are freed before the record is zeroed, since
            // zeroing loses the pointer to the map. It also clears the link to the name table,
            // which is set again below.
            kbdlay32::FreeNames(names);
            kbdlay32::FreeLocked(record.key_map);
            record = KEYMAPRECORD{};
            names = KEYNAMETABLE{};
            record.names = &names;
            load_map(file);
            expect_fits_and_sizes(open_keyboard(mode), true);
            DestroyWindow(keyboard);
            kvt::testing::pump_messages();
        }
    }
}

TEST_F(MapperWindowFit, KeypadShowsEveryCellInBothModes) {
    load_map("US101.KQV");
    struct Case {
        int n, m;
    };
    // The sizes give 20, 49 and 1 cells; with 49, the last cell is bound to 'A' + 48, which is
    // 'q'.
    for (const Case& c : {Case{4, 5}, Case{7, 7}, Case{1, 1}}) {
        write_keypad("PAD.DQV", c.n, c.m);
        std::snprintf(record.pad_file_name, KM_NAME_SIZE, "C:\\MAPS\\PAD.DQV");
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.n) + "x" + std::to_string(c.m) +
                         (mode ? " config" : " active"));
            expect_fits_and_sizes(open_keypad(mode), true);
            DestroyWindow(keypad);
            kvt::testing::pump_messages();
        }
    }
}

TEST_F(MapperWindowFit, CharacterSetShowsEveryRowOfEveryPane) {
    auto create = reinterpret_cast<HWND(WINAPI*)(LPKEYMAPRECORD, int, HWND, HWND, int)>(
        GetProcAddress(library.module, MAKEINTRESOURCEA(create_charset_ordinal)));
    ASSERT_NE(create, nullptr);
    std::vector<BYTE> table(128);
    // Each code maps to its upper-half partner, so 0x41 becomes 0xC1. The record points into this
    // vector, which outlives the windows made below.
    for (int c = 0; c < 128; ++c) table[size_t(c)] = BYTE(c + 0x80);
    record.host_to_pc_left = table.data();
    record.host_to_pc_right = table.data();
    struct Case {
        int family, national_set, mode;
    };
    for (const Case& c : {Case{KM_FAMILY_VT, 0, 1}, Case{KM_FAMILY_VT, 1, 1},
                          Case{KM_FAMILY_VT, 0, 0}, Case{KM_FAMILY_PCANSI, 0, 1}}) {
        SCOPED_TRACE("family " + std::to_string(c.family) + " set " +
                     std::to_string(c.national_set) + " mode " + std::to_string(c.mode));
        record.family = WORD(c.family);
        record.national_set = WORD(c.national_set);
        record.second_table_wanted = c.national_set == 0;
        HWND frame = create(&record, 0, terminal, terminal, c.mode);
        kvt::testing::pump_messages();
        expect_fits_and_sizes(frame, false);
        // The fixture does not know this window, so the test has to destroy it itself.
        if (frame) DestroyWindow(frame);
        kvt::testing::pump_messages();
    }
}

} // namespace
