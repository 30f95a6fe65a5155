// Menus that come from resources: a class menu given to a new top-level window, and the menu a
// dialog template names.
#include "win/user.h"

#include <gtest/gtest.h>

namespace {

constexpr WORD main_menu_id = 200;      // IDR_MAIN of the resource test library
constexpr WORD classic_dialog_id = 100; // IDD_CLASSIC, which names IDR_MAIN as its menu

class ResourceMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        library = LoadLibraryA("RCTESTLANG.DLL");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override {
        if (library) FreeLibrary(library);
    }
    HMODULE library = nullptr;
};

TEST_F(ResourceMenus, ClassMenuGoesToNewTopLevelWindows) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = library;
    wc.lpszClassName = "MenuFromClass";
    wc.lpszMenuName = MAKEINTRESOURCEA(main_menu_id);
    ASSERT_NE(RegisterClassA(&wc), 0);

    HWND window = CreateWindowExA(0, "MenuFromClass", "Menu", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, library, nullptr);
    ASSERT_NE(window, nullptr);
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    char text[32] = {};
    GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");

    // A menu passed to CreateWindow wins over the class's.
    HMENU own = CreatePopupMenu();
    AppendMenuA(own, MF_STRING, 7, "Only");
    HMENU top = CreateMenu();
    AppendMenuA(top, MF_POPUP, reinterpret_cast<UINT_PTR>(own), "&Own");
    HWND second = CreateWindowExA(0, "MenuFromClass", "Menu", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, top, library, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetMenu(second), top);
    DestroyWindow(second);
    DestroyWindow(window);
}

TEST_F(ResourceMenus, DialogTemplateMenuIsAttached) {
    WNDCLASSA custom{};
    custom.lpfnWndProc = DefWindowProcA;
    custom.hInstance = library;
    custom.lpszClassName = "KvtCustom"; // a control class the template names
    ASSERT_NE(RegisterClassA(&custom), 0);

    HWND dialog = CreateDialogParamA(
        library, MAKEINTRESOURCEA(classic_dialog_id), nullptr,
        [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    ASSERT_NE(dialog, nullptr);
    HMENU bar = GetMenu(dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    // The client area keeps the template's size below the menu bar.
    RECT client{};
    GetClientRect(dialog, &client);
    RECT units{0, 0, 200, 100};
    MapDialogRect(dialog, &units);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    DestroyWindow(dialog);
}

} // namespace
