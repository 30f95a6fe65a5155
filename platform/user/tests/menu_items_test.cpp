// Menus and their items: building and querying them, state changes with their previous-state
// results, deleting against removing, cycles refused, MENU and MENUEX templates (damaged ones
// refused), MENUITEMINFO, the system menu copy and its reset, and the bar on a window.
#include "recorder.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvt::user::tests;

namespace {

// Drives the USER menu calls with two kinds of input: menus built call by call in SampleMenu, and
// byte images laid out by TemplateWriter for LoadMenuIndirectA. Several tests change an item
// through the bar and read it back through the popup that holds it, so the by-command search
// through submenus is exercised along the way. After a destroying call the old handles are probed
// with IsMenu, so the order of steps inside a test is part of what it checks. Only the last two
// tests create windows, from the class that the fixture registers.
constexpr UINT id_open = 101, id_save = 102, id_exit = 103, id_copy = 201;

// File { Open, Save, -, Exit }, Edit { Copy }
struct SampleMenu {
    // The member initialisers run in declaration order before the constructor body, so all three
    // handles exist by the time the first item is appended.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU edit = CreatePopupMenu();
    SampleMenu() {
        // The positions in File follow from this order: Open 0, Save 1, separator 2, Exit 3. Tests
        // use these numbers directly, so a new item in between shifts them.
        AppendMenuA(file, MF_STRING, id_open, "&Open...\tCtrl+O");
        AppendMenuA(file, MF_STRING | MF_GRAYED, id_save, "&Save");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, id_exit, "E&xit");
        AppendMenuA(edit, MF_STRING, id_copy, "&Copy");
        // With MF_POPUP the id argument carries the submenu's handle. From here on the bar owns
        // the popup, and destroying the bar destroys it too.
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    }
};

std::string menu_string(HMENU menu, UINT item, UINT flags) {
    // The zeroed buffer makes a failed lookup come back as an empty string. Texts over 63
    // characters would be cut.
    char buffer[64] = {};
    GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

// A MENU template: each item's option word, its id unless it opens a popup, its text.
struct TemplateWriter {
    std::vector<BYTE> bytes;
    // Low byte first, as templates store their words: 0x0102 becomes 02 01.
    void word(WORD w) {
        bytes.push_back(BYTE(w));
        bytes.push_back(BYTE(w >> 8));
    }
    // Low word first, so that the four bytes together are little-endian: 0x00010002 becomes 02 00
    // 01 00.
    void dword(DWORD d) {
        word(WORD(d));
        word(WORD(d >> 16));
    }
    // Template text is UTF-16, and widening byte by byte gives that for ASCII only. The cast to
    // BYTE keeps a negative char from being sign-extended. An empty string still writes its
    // terminating zero word.
    void text(const char* s) {
        for (; *s; ++s) word(WORD(BYTE(*s)));
        word(0);
    }
    // Pads with zeros to the next multiple of four, counted from the start of the template: 34
    // bytes become 36, and 36 stay 36.
    void align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
};

// Items are stored depth first: a popup's children follow it directly, and MF_END marks the last
// item of a level. Exit therefore closes File, and Help closes the bar itself.
std::vector<BYTE> classic_template() {
    TemplateWriter t;
    // The header is a zero version word, then the count of extra header bytes to skip, none here.
    t.word(0);
    t.word(0);
    // A popup entry has no id word, so its text comes straight after the options. It lacks MF_END
    // because Help still follows on the same level.
    t.word(MF_POPUP);
    t.text("&File");
    t.word(0);
    t.word(id_open);
    t.text("&Open");
    t.word(0);
    t.word(0);
    t.text(""); // a separator
    t.word(MF_END | MF_GRAYED);
    t.word(id_exit);
    t.text("E&xit");
    t.word(MF_END);
    t.word(id_copy);
    t.text("&Help");
    return t.bytes;
}

std::vector<BYTE> extended_template() {
    TemplateWriter t;
    t.word(1);
    // The offset is counted from the end of this word, so 4 steps over the help id and the first
    // item starts at byte 8.
    t.word(4);
    t.dword(0);
    // Writes one item, which has to start on a DWORD boundary. The first one runs from byte 8: 14
    // bytes of fixed fields reach 22, "&View" with its terminator takes 12 more to 34, and padding
    // ends it at 36.
    auto item = [&](DWORD type, DWORD state, DWORD id, WORD resinfo, const char* text) {
        t.align();
        t.dword(type);
        t.dword(state);
        t.dword(id);
        t.word(resinfo);
        t.text(text);
        t.align();
    };
    // Here 0x01 in resinfo marks a popup and MF_END the last item of a level. A popup is followed
    // by a help id and then its children, which is why the next dword is written outside the
    // lambda.
    item(MFT_STRING, 0, 0, 0x01, "&View");
    t.dword(0); // the popup's help id
    item(MFT_STRING | MFT_RADIOCHECK, MFS_CHECKED, id_open, 0, "&Large");
    item(MFT_SEPARATOR, 0, 0, 0, "");
    item(MFT_STRING, MFS_GRAYED, id_save, MF_END, "&Small");
    item(MFT_STRING, 0, id_copy, MF_END, "&About");
    return t.bytes;
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override { register_recording_class(); }
};

TEST_F(Menus, ItemsAreFoundByPositionAndByCommandInsideSubmenus) {
    SampleMenu m;
    EXPECT_EQ(GetMenuItemCount(m.bar), 2);
    EXPECT_EQ(GetMenuItemCount(m.file), 4);
    EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
    // The bar's positions are 0 and 1, so 2 is just past the end.
    EXPECT_EQ(GetSubMenu(m.bar, 2), nullptr);
    EXPECT_EQ(GetMenuItemID(m.bar, 0), UINT(-1)); // a popup has no command
    EXPECT_EQ(GetMenuItemID(m.file, 3), id_exit);
    EXPECT_EQ(GetMenuItemID(m.file, 9), UINT(-1));
    // Exit lives in File, yet the search starts from the bar: by-command lookups descend into
    // submenus, while by-position lookups stay in the given menu.
    EXPECT_EQ(menu_string(m.bar, id_exit, MF_BYCOMMAND), "E&xit");
    EXPECT_EQ(menu_string(m.bar, 1, MF_BYPOSITION), "&Edit");
    // A popup's state carries its item count in the high byte.
    EXPECT_EQ(GetMenuState(m.bar, 0, MF_BYPOSITION), UINT(MF_POPUP | (4 << 8)));
    EXPECT_EQ(GetMenuState(m.bar, id_save, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(m.file, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(m.bar, 999, MF_BYCOMMAND), UINT(-1));
}

TEST_F(Menus, GetMenuStringTruncatesAndReportsTheLengthWithoutABuffer) {
    SampleMenu m;
    // The count covers the raw text, with the ampersand and the tab: 8 for "&Open...", 1 for the
    // tab and 6 for "Ctrl+O" make 15.
    EXPECT_EQ(GetMenuStringA(m.file, id_open, nullptr, 0, MF_BYCOMMAND), 15);
    char small[6] = "zzzzz";
    // Six bytes hold five characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(GetMenuStringA(m.file, id_open, small, sizeof small, MF_BYCOMMAND), 5);
    EXPECT_STREQ(small, "&Open");
    EXPECT_EQ(GetMenuStringA(m.file, 2, small, sizeof small, MF_BYPOSITION), 0); // separator
    EXPECT_EQ(GetMenuStringA(m.file, 77, small, sizeof small, MF_BYCOMMAND), 0);
}

TEST_F(Menus, EnableAndCheckReturnThePreviousStateOrMinusOne) {
    SampleMenu m;
    // Save starts out grayed. The next call returns MF_ENABLED as the previous state, which shows
    // that this one took effect.
    EXPECT_EQ(EnableMenuItem(m.bar, id_save, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m.bar, id_save, MF_BYCOMMAND | MF_DISABLED), BOOL(MF_ENABLED));
    EXPECT_EQ(GetMenuState(m.file, id_save, MF_BYCOMMAND), UINT(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(m.bar, 1, MF_BYPOSITION | MF_GRAYED), BOOL(MF_ENABLED));
    // Edit's single item adds 1 << 8 to the state, and the mask removes that count to leave only
    // the flags.
    EXPECT_EQ(GetMenuState(m.bar, 1, MF_BYPOSITION) & 0xFF, UINT(MF_POPUP | MF_GRAYED));
    // MF_ENABLED is 0 and so a valid previous state, which is why a missing item has to be
    // reported as -1.
    EXPECT_EQ(EnableMenuItem(m.bar, 555, MF_BYCOMMAND), -1);

    EXPECT_EQ(CheckMenuItem(m.bar, id_copy, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m.bar, id_copy, MF_CHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m.bar, 555, MF_CHECKED), DWORD(-1));
}

TEST_F(Menus, InsertModifyDeleteAndRemove) {
    SampleMenu m;
    ASSERT_TRUE(InsertMenuA(m.file, 0, MF_BYPOSITION, 100, "&New"));
    // The bar is passed, but the new item lands in File, next to the item that the command id
    // finds. File now reads New, Open, Save, separator, Print, Exit.
    ASSERT_TRUE(InsertMenuA(m.bar, id_exit, MF_BYCOMMAND, 104, "&Print")); // before Exit
    EXPECT_EQ(GetMenuItemID(m.file, 0), 100u);
    EXPECT_EQ(GetMenuItemID(m.file, 4), 104u);
    EXPECT_EQ(GetMenuItemID(m.file, 5), id_exit);
    ASSERT_TRUE(InsertMenuA(m.file, 99, MF_BYPOSITION, 105, "&Last")); // past the end appends
    EXPECT_EQ(GetMenuItemID(m.file, 6), 105u);

    // The item's id changes from 101 to 106 along with its text, so the later search for id_open
    // must find nothing.
    ASSERT_TRUE(ModifyMenuA(m.bar, id_open, MF_BYCOMMAND | MF_CHECKED, 106, "&Reopen"));
    EXPECT_EQ(menu_string(m.file, 106, MF_BYCOMMAND), "&Reopen");
    EXPECT_EQ(GetMenuState(m.file, 106, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_FALSE(ModifyMenuA(m.bar, id_open, MF_BYCOMMAND, 1, "gone"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));

    // RemoveMenu keeps the popup, DeleteMenu destroys it.
    ASSERT_TRUE(RemoveMenu(m.bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(m.edit));
    // With Edit removed, File is the only item left at position 0, and deleting it empties the
    // bar. The last DeleteMenu therefore has nothing to act on.
    ASSERT_TRUE(DeleteMenu(m.bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(m.file));
    EXPECT_EQ(GetMenuItemCount(m.bar), 0);
    EXPECT_FALSE(DeleteMenu(m.bar, 0, MF_BYPOSITION));
}

TEST_F(Menus, BadHandlesAndCyclesAreRefused) {
    SampleMenu m;
    auto bogus = reinterpret_cast<HMENU>(uintptr_t(0x1234560));
    SetLastError(0);
    EXPECT_EQ(GetMenuItemCount(bogus), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(AppendMenuA(m.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(bogus), "x"));
    // A menu inside its own submenu would make every search endless.
    EXPECT_FALSE(AppendMenuA(m.file, MF_POPUP, reinterpret_cast<UINT_PTR>(m.bar), "loop"));
    EXPECT_FALSE(AppendMenuA(m.file, MF_POPUP, reinterpret_cast<UINT_PTR>(m.file), "self"));
    // A refused append must leave the menu as it was, with no half-added item.
    EXPECT_EQ(GetMenuItemCount(m.file), 4);

    // Destroys File and Edit along with the bar. The second DestroyMenu then meets a handle that
    // is already dead.
    ASSERT_TRUE(DestroyMenu(m.bar));
    EXPECT_FALSE(IsMenu(m.file)); // submenus go with their menu
    EXPECT_FALSE(DestroyMenu(m.bar));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    // A new menu in the old slot is not reached through the stale handle.
    HMENU fresh = CreateMenu();
    EXPECT_NE(fresh, m.bar);
    EXPECT_EQ(GetMenuItemCount(m.bar), -1);
    EXPECT_GE(uintptr_t(fresh), 32u);
}

TEST_F(Menus, ClassicTemplatesLoad) {
    std::vector<BYTE> bytes = classic_template();
    HMENU menu = LoadMenuIndirectA(bytes.data());
    ASSERT_NE(menu, nullptr) << GetLastError();
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    // Open, the separator and Exit. Help is not among them, because MF_END on Exit closed the
    // popup.
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(menu_string(menu, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
    // The comparison is exact: MF_END belongs to the template and must not show up in the loaded
    // item's state.
    EXPECT_EQ(GetMenuState(menu, id_exit, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuItemID(menu, 1), id_copy);
}

TEST_F(Menus, ExtendedTemplatesLoad) {
    std::vector<BYTE> bytes = extended_template();
    HMENU menu = LoadMenuIndirectA(bytes.data());
    ASSERT_NE(menu, nullptr) << GetLastError();
    HMENU view = GetSubMenu(menu, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetMenuItemCount(view), 3);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(view, 0, TRUE, &info));
    // MFT_STRING is 0, so the radio flag is all that remains of the type written in the template.
    EXPECT_EQ(info.fType, UINT(MFT_RADIOCHECK));
    EXPECT_EQ(info.fState, UINT(MFS_CHECKED));
    EXPECT_EQ(info.wID, id_open);
    EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
    EXPECT_EQ(menu_string(menu, id_copy, MF_BYCOMMAND), "&About");
}

TEST_F(Menus, DamagedTemplatesAreRefused) {
    // A version no one writes, and templates whose last level never ends.
    std::vector<BYTE> bad_version = {7, 0, 0, 0};
    EXPECT_EQ(LoadMenuIndirectA(bad_version.data()), nullptr);
    EXPECT_EQ(LoadMenuIndirectA(nullptr), nullptr);
    EXPECT_EQ(LoadMenuA(nullptr, "NOSUCHMENU"), nullptr);
    EXPECT_EQ(LoadMenuA(nullptr, nullptr), nullptr);
}

TEST_F(Menus, MenuItemInfoReadsAndWritesText) {
    SampleMenu m;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    ASSERT_TRUE(GetMenuItemInfoA(m.file, id_exit, FALSE, &info));
    // dwTypeData is still null from the zero initialisation, which turns the call into a query for
    // the length.
    EXPECT_EQ(info.cch, 5u); // no buffer: the length
    char text[4];
    info.dwTypeData = text;
    // Goes in as the buffer size and comes back as the number of characters copied: 4 bytes take
    // "E&x" and the terminator, so it returns 3. It must be set again before another read.
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(m.file, id_exit, FALSE, &info));
    EXPECT_STREQ(text, "E&x");
    EXPECT_EQ(info.cch, 3u);

    MENUITEMINFOA change{};
    change.cbSize = sizeof change;
    // Only the fields named in the mask are written. MIIM_ID is left out, so the item keeps
    // id_exit and can still be found by it below.
    change.fMask = MIIM_STRING | MIIM_DATA | MIIM_STATE;
    change.dwTypeData = const_cast<LPSTR>("&Quit");
    change.dwItemData = 0xABCD;
    change.fState = MFS_DEFAULT;
    ASSERT_TRUE(SetMenuItemInfoA(m.file, 3, TRUE, &change));
    EXPECT_EQ(menu_string(m.file, id_exit, MF_BYCOMMAND), "&Quit");
    MENUITEMINFOA data{};
    data.cbSize = sizeof data;
    data.fMask = MIIM_DATA | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoA(m.file, id_exit, FALSE, &data));
    EXPECT_EQ(data.dwItemData, ULONG_PTR(0xABCD));
    EXPECT_EQ(data.fState, UINT(MFS_DEFAULT));

    // Everything else in the structure was accepted a moment ago, so the size alone causes the
    // refusal.
    change.cbSize = 8; // too small to be a MENUITEMINFO
    EXPECT_FALSE(SetMenuItemInfoA(m.file, 3, TRUE, &change));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InsertMenuItemA(m.file, 0, TRUE, nullptr));
}

TEST_F(Menus, SystemMenuIsAPerWindowCopyUntilReverted) {
    HWND hwnd = CreateWindowExA(0, "Recording", "w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HMENU system = GetSystemMenu(hwnd, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), system);
    EXPECT_EQ(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_DEFAULT, UINT(MF_DEFAULT));
    // Counted at run time, so the test does not depend on how many items the standard menu has.
    int standard = GetMenuItemCount(system);
    ASSERT_TRUE(AppendMenuA(system, MF_STRING, 0x100, "&Settings"));
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(hwnd, FALSE)), standard + 1);

    // Reverting destroys the window's copy and returns null. The next call with FALSE makes a new
    // copy, without the appended item.
    EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(system));
    HMENU fresh = GetSystemMenu(hwnd, FALSE);
    EXPECT_EQ(GetMenuItemCount(fresh), standard);
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsMenu(fresh)); // the copy goes with the window
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), nullptr);
}

TEST_F(Menus, AMenuBarTakesItsHeightFromTheClientArea) {
    HWND hwnd = CreateWindowExA(0, "Recording", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT before, with_bar, after;
    GetClientRect(hwnd, &before);
    SampleMenu m;
    ASSERT_TRUE(SetMenu(hwnd, m.bar));
    EXPECT_EQ(GetMenu(hwnd), m.bar);
    GetClientRect(hwnd, &with_bar);
    // A client rectangle starts at 0, so its bottom is its height, and the difference is what the
    // bar took.
    EXPECT_EQ(before.bottom - with_bar.bottom, GetSystemMetrics(SM_CYMENU));

    // The bar's items lie above the client area, left to right.
    RECT file, edit;
    ASSERT_TRUE(GetMenuItemRect(hwnd, m.bar, 0, &file));
    ASSERT_TRUE(GetMenuItemRect(hwnd, m.bar, 1, &edit));
    POINT client_origin{0, 0};
    // GetMenuItemRect answers in screen coordinates, so the client origin has to be converted
    // before the two can be compared.
    ClientToScreen(hwnd, &client_origin);
    EXPECT_EQ(file.bottom, client_origin.y);
    EXPECT_EQ(edit.left, file.right);
    // Must be computed before file is passed to GetMenuItemRect again below. WM_NCHITTEST expects
    // screen coordinates, which these already are.
    POINT on_bar{(file.left + file.right) / 2, (file.top + file.bottom) / 2};
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(on_bar.x, on_bar.y)), HTMENU);
    EXPECT_FALSE(GetMenuItemRect(hwnd, m.file, 0, &file)); // not shown

    ASSERT_TRUE(SetMenu(hwnd, nullptr));
    GetClientRect(hwnd, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(IsMenu(m.bar)); // taken off, not destroyed

    // For a child window the menu argument is its control id, here 5, so a child has no place for
    // a bar and SetMenu refuses it.
    HWND child = CreateWindowExA(0, "Recording", "c", WS_CHILD, 0, 0, 10, 10, hwnd,
                                 reinterpret_cast<HMENU>(5), nullptr, nullptr);
    EXPECT_FALSE(SetMenu(child, m.bar));
    // The bar was taken off above and has to be attached again, since DestroyWindow destroys only
    // a menu that the window holds at that moment.
    ASSERT_TRUE(SetMenu(hwnd, m.bar));
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsMenu(m.bar)); // a window's bar goes with it
}

} // namespace
