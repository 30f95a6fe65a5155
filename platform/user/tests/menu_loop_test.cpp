// The menu loop: started from SC_KEYMENU, Alt and a mnemonic, driven by keys that the
// window's WM_ENTERIDLE (MSGF_MENU) handler posts one at a time; the chosen item posted as
// WM_COMMAND after the close notice, Escape and grayed items choosing nothing, the system
// menu's WM_SYSCOMMAND, and TrackPopupMenu with and without TPM_RETURNCMD.
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace kvt::user::tests;

namespace {

constexpr UINT id_open = 101, id_save = 102, id_exit = 103, id_copy = 201, id_paste = 202;

// A key or character that the idle handler posts; characters arrive as WM_CHAR.
struct Step {
    UINT message;
    WPARAM key;
};
Step key(WPARAM vk) {
    return {WM_KEYDOWN, vk};
}
Step character(char c) {
    return {WM_CHAR, WPARAM(BYTE(c))};
}

class MenuLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        bar = CreateMenu();
        file = CreatePopupMenu();
        edit = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, id_open, "&Open");
        AppendMenuA(file, MF_STRING | MF_GRAYED, id_save, "&Save");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, id_exit, "E&xit");
        AppendMenuA(edit, MF_STRING, id_copy, "&Copy\tCtrl+C");
        AppendMenuA(edit, MF_STRING, id_paste, "&Paste");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        ASSERT_TRUE(SetMenu(hwnd, bar));
        kvt::testing::pump_messages();
        recorder().seen.clear();
        // Each idle moment of the loop gets the next step; once they run out, Escape until
        // the loop is gone, so that a loop that misreads a key still ends.
        recorder().hook = [this](HWND w, UINT message, WPARAM wparam,
                                 LPARAM) -> std::optional<LRESULT> {
            if (message != WM_ENTERIDLE || w != hwnd) return std::nullopt;
            idle_kinds.push_back(wparam);
            Step next = key(VK_ESCAPE);
            if (!steps.empty() && ++idles < 50) {
                next = steps.front();
                steps.pop_front();
            }
            PostMessageA(hwnd, next.message, next.key, 0);
            return 0;
        };
    }

    // The WM_COMMAND (or WM_SYSCOMMAND) ids that reached the window after the loop.
    std::vector<WPARAM> commands(UINT message = WM_COMMAND) {
        kvt::testing::pump_messages();
        std::vector<WPARAM> out;
        for (const Seen& s : recorder().seen)
            if (s.hwnd == hwnd && s.message == message) out.push_back(s.wparam);
        return out;
    }

    std::vector<Seen> seen(UINT message) {
        std::vector<Seen> out;
        for (const Seen& s : recorder().seen)
            if (s.message == message) out.push_back(s);
        return out;
    }

    HWND hwnd = nullptr;
    HMENU bar = nullptr, file = nullptr, edit = nullptr;
    std::deque<Step> steps;
    std::vector<WPARAM> idle_kinds;
    int idles = 0;
};

TEST_F(MenuLoop, PostedReturnChoosesTheHighlightedItem) {
    steps = {key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)};
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    // Down opens File on Open; Down skips nothing to Save (grayed, but it may be highlighted),
    // Down passes the separator to Exit.
    EXPECT_EQ(commands(), std::vector<WPARAM>{id_exit});
    ASSERT_FALSE(idle_kinds.empty());
    for (WPARAM kind : idle_kinds) EXPECT_EQ(kind, WPARAM(MSGF_MENU));

    auto init = seen(WM_INITMENU);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wparam, reinterpret_cast<WPARAM>(bar));
    auto popups = seen(WM_INITMENUPOPUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].wparam, reinterpret_cast<WPARAM>(file));
    EXPECT_EQ(LOWORD(popups[0].lparam), 0);

    // The selections as they happened, then the close notice before the command.
    auto selects = seen(WM_MENUSELECT);
    ASSERT_GE(selects.size(), 3u);
    EXPECT_EQ(LOWORD(selects[0].wparam), 0); // the File popup, by position
    EXPECT_EQ(HIWORD(selects[0].wparam) & (MF_POPUP | MF_HILITE), UINT(MF_POPUP | MF_HILITE));
    EXPECT_EQ(selects[0].lparam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(LOWORD(selects[selects.size() - 2].wparam), id_exit);
    const Seen& close = selects.back();
    EXPECT_EQ(HIWORD(close.wparam), 0xFFFF);
    EXPECT_EQ(close.lparam, 0);
    std::vector<UINT> order = recorder().messages(hwnd);
    auto at = [&](UINT m) { return std::find(order.begin(), order.end(), m) - order.begin(); };
    EXPECT_LT(at(WM_ENTERMENULOOP), at(WM_INITMENU));
    EXPECT_LT(at(WM_EXITMENULOOP), at(WM_COMMAND));
    // Nothing highlighted is left on the bar.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, 0u);
}

TEST_F(MenuLoop, KeysChooseOrCancel) {
    struct Case {
        const char* what;
        LPARAM start; // SC_KEYMENU's character
        std::deque<Step> steps;
        std::vector<WPARAM> expected;
    } cases[] = {
        {"mnemonics", 0, {character('e'), character('p')}, {id_paste}},
        {"starting mnemonic", 'e', {character('c')}, {id_copy}},
        {"right moves to the next popup",
         0,
         {key(VK_DOWN), key(VK_RIGHT), key(VK_RETURN)},
         {id_copy}},
        {"left wraps to the last popup",
         0,
         {key(VK_LEFT), key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)},
         {id_paste}},
        {"escape twice", 0, {key(VK_DOWN), key(VK_ESCAPE), key(VK_ESCAPE)}, {}},
        {"grayed item", 0, {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)}, {}},
        {"grayed mnemonic", 'f', {character('s')}, {}},
        {"unknown mnemonic", 'q', {}, {}},
    };
    for (const Case& c : cases) {
        recorder().seen.clear();
        idles = 0;
        steps = c.steps;
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, c.start);
        EXPECT_EQ(commands(), c.expected) << c.what;
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr) << c.what;
    }
}

TEST_F(MenuLoop, ArrowsReachAPopupOfEightOrMoreItems) {
    HMENU view = CreatePopupMenu();
    for (UINT i = 0; i < 9; ++i) AppendMenuA(view, MF_STRING, 300 + i, "&Item");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    steps = {key(VK_RIGHT), key(VK_RIGHT), key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)};
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_EQ(commands(), std::vector<WPARAM>{301});
}

TEST_F(MenuLoop, AltAloneOpensTheBar) {
    steps = {key(VK_RIGHT), key(VK_DOWN), key(VK_RETURN)};
    SendMessageA(hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    SendMessageA(hwnd, WM_SYSKEYUP, VK_MENU, LPARAM(0xC0380001));
    EXPECT_EQ(commands(), std::vector<WPARAM>{id_copy});

    // Alt with another key in between is a chord, not the menu key.
    recorder().seen.clear();
    SendMessageA(hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    SendMessageA(hwnd, WM_SYSKEYDOWN, 'X', 0x202D0001);
    SendMessageA(hwnd, WM_SYSKEYUP, VK_MENU, LPARAM(0xC0380001));
    EXPECT_TRUE(seen(WM_ENTERMENULOOP).empty());
}

TEST_F(MenuLoop, AnAltAcceleratorIsAChordEvenForCommandZero) {
    // Command 0 (a button's id) while the File menu holds a separator, whose id is 0 too.
    ACCEL entry{FVIRTKEY | FALT, 'W', 0};
    HACCEL table = CreateAcceleratorTableA(&entry, 1);
    ASSERT_NE(table, nullptr);
    SendMessageA(hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    MSG chord{hwnd, WM_SYSKEYDOWN, 'W', 0x20110001, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(hwnd, table, &chord), 1);
    SendMessageA(hwnd, WM_SYSKEYUP, VK_MENU, LPARAM(0xC0380001));
    EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(0, 1)});
    EXPECT_TRUE(seen(WM_ENTERMENULOOP).empty()) << "Alt's release opened the bar";
    DestroyAcceleratorTable(table);
}

TEST_F(MenuLoop, SystemMenuPostsSysCommand) {
    ASSERT_TRUE(AppendMenuA(GetSystemMenu(hwnd, FALSE), MF_STRING, 0x110, "&Tell"));
    steps = {character('t')};
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    EXPECT_EQ(commands(WM_SYSCOMMAND), (std::vector<WPARAM>{SC_KEYMENU, 0x110}));
    auto popups = seen(WM_INITMENUPOPUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(HIWORD(popups[0].lparam), 1); // the system menu
    EXPECT_TRUE(commands().empty());
}

TEST_F(MenuLoop, TrackPopupMenuReturnsOrPostsTheCommand) {
    steps = {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)};
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, 0, hwnd, nullptr), BOOL(id_paste));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(seen(WM_ENTERMENULOOP).at(0).wparam, WPARAM(TRUE));

    recorder().seen.clear();
    idles = 0;
    steps = {key(VK_DOWN), key(VK_RETURN)};
    EXPECT_TRUE(TrackPopupMenu(edit, 0, 100, 100, 0, hwnd, nullptr));
    EXPECT_EQ(commands(), std::vector<WPARAM>{id_copy});

    recorder().seen.clear();
    idles = 0;
    steps = {};
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, 0, hwnd, nullptr), 0);

    EXPECT_FALSE(
        TrackPopupMenu(reinterpret_cast<HMENU>(uintptr_t(0x7770)), 0, 0, 0, 0, hwnd, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(TrackPopupMenu(edit, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MenuLoop, AClickOnADisabledWindowClosesAPopup) {
    // The owner of a modal dialog beside the menu's window: disabled, and no place of the menu.
    HWND disabled = CreateWindowExA(0, "Recording", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400,
                                    50, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(disabled, nullptr);
    EnableWindow(disabled, FALSE);
    int idles_after_click = 0;
    recorder().hook = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_ENTERIDLE || w != hwnd) return std::nullopt;
        if (++idles == 1) {
            kvt::testing::click(disabled, {50, 50});
            SetTimer(hwnd, 1, 200, nullptr); // wakes a loop that the click did not end
        } else {
            ++idles_after_click; // the click did not end the loop
            PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return 0;
    };
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, 0, hwnd, nullptr), 0);
    EXPECT_EQ(idles_after_click, 0) << "the menu stayed up after the click";
    KillTimer(hwnd, 1);
    DestroyWindow(disabled);
}

TEST_F(MenuLoop, ClickOnTheBarOpensItsPopupAndAClickChooses) {
    RECT edit_rect;
    ASSERT_TRUE(GetMenuItemRect(hwnd, bar, 1, &edit_rect));
    POINT on_edit{(edit_rect.left + edit_rect.right) / 2, (edit_rect.top + edit_rect.bottom) / 2};
    // Once the popup is up, the idle handler clicks its second item.
    recorder().hook = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_ENTERIDLE || w != hwnd) return std::nullopt;
        RECT paste;
        if (++idles < 20 && GetMenuItemRect(hwnd, edit, 1, &paste)) {
            POINT p{(paste.left + paste.right) / 2, (paste.top + paste.bottom) / 2};
            PostMessageA(hwnd, WM_NCLBUTTONUP, HTCLIENT, MAKELPARAM(p.x, p.y));
        } else {
            PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return 0;
    };
    SendMessageA(hwnd, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(on_edit.x, on_edit.y));
    EXPECT_EQ(commands(), std::vector<WPARAM>{id_paste});
}

} // namespace
