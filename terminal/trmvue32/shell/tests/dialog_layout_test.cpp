// Every dialog of the terminal's resources, made from its template as the program makes it:
// each label, radio button and check box has room for its text in the dialog's font, so no
// text is cut off (the Capture dialog's "Characters" label was).
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

BOOL CALLBACK collect_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR into) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(into);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(uintptr_t(name))
                                          : std::string(name));
    return TRUE;
}

std::string class_of(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, int(sizeof name));
    return name;
}

// The text as drawn: mnemonic markers removed.
std::string shown_text(HWND control) {
    char text[256] = {};
    GetWindowTextA(control, text, int(sizeof text));
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '&' && p[1] != 0) ++p;
        out += *p;
    }
    return out;
}

// The width a control's text needs beyond the text itself: a radio button's or check box's
// mark and the gap after it.
int room_beside_text(HWND control) {
    if (class_of(control) != "Button") return 0;
    const LONG kind = GetWindowLongA(control, GWL_STYLE) & 0x0F;
    const bool marked = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                        kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE;
    return marked ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : -1;
}

TEST(TerminalDialogs, EveryLabelHasRoomForItsText) {
    std::vector<std::string> names;
    EnumResourceNamesA(GetModuleHandleA(nullptr), RT_DIALOG, collect_name,
                       reinterpret_cast<LONG_PTR>(&names));
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        const LPCSTR resource =
            name[0] == '#' ? MAKEINTRESOURCEA(std::stoi(name.substr(1))) : name.c_str();
        HWND dialog =
            CreateDialogParamA(GetModuleHandleA(nullptr), resource, nullptr, plain_dialog, 0);
        ASSERT_NE(dialog, nullptr) << name;
        HDC dc = GetDC(dialog);
        SelectObject(dc, HFONT(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        for (HWND control = GetWindow(dialog, GW_CHILD); control;
             control = GetWindow(control, GW_HWNDNEXT)) {
            const LONG style = GetWindowLongA(control, GWL_STYLE);
            const std::string kind = class_of(control);
            const bool label = kind == "Static" && (style & 0x1F) == SS_LEFT;
            const int beside = room_beside_text(control);
            if (!label && beside < 0) continue;
            if (kind == "Button" && beside == 0) continue;
            const std::string text = shown_text(control);
            if (text.empty() || text.find_first_of("\r\n") != std::string::npos) continue;
            SIZE extent{};
            GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
            RECT client{};
            GetClientRect(control, &client);
            EXPECT_LE(extent.cx + beside, client.right)
                << name << ": \"" << text << "\" (control " << GetDlgCtrlID(control) << ")";
        }
        ReleaseDC(dialog, dc);
        DestroyWindow(dialog);
    }
}

} // namespace
