// The "Select Window" dialog behind the window menu's "More Windows..." entry: every child by
// title, the active one selected; the one chosen is activated.
#include "mdi_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::user::mdi {
namespace {

constexpr int list_id = 100;

// The dialog's template in memory: a list box, OK and Cancel.
class TemplateBytes {
  public:
    void u16(WORD v) { words_.push_back(v); }
    void u32(DWORD v) {
        u16(WORD(v & 0xFFFF));
        u16(WORD(v >> 16));
    }
    void text(std::string_view s) {
        for (char c : s) u16(WORD(static_cast<unsigned char>(c)));
        u16(0);
    }
    void align() {
        if (words_.size() % 2) u16(0);
    }
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              std::string_view text_value) {
        align();
        u32(style | WS_CHILD | WS_VISIBLE);
        u32(0);
        for (short v : {x, y, cx, cy}) u16(WORD(v));
        u16(id);
        u16(0xFFFF);
        u16(cls);
        text(text_value);
        u16(0);
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    std::vector<WORD> words_;
};

struct Choice {
    std::vector<HWND> children;
    HWND active;
    HWND chosen = nullptr;
};

INT_PTR CALLBACK select_proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        choice = reinterpret_cast<Choice*>(lParam);
        for (size_t i = 0; i < choice->children.size(); ++i) {
            char title[256] = {};
            GetWindowTextA(choice->children[i], title, sizeof title);
            SendDlgItemMessageA(dlg, list_id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
            if (choice->children[i] == choice->active)
                SendDlgItemMessageA(dlg, list_id, LB_SETCURSEL, i, 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == list_id && HIWORD(wParam) == LBN_DBLCLK)) {
            LRESULT at = SendDlgItemMessageA(dlg, list_id, LB_GETCURSEL, 0, 0);
            if (choice && at >= 0 && size_t(at) < choice->children.size())
                choice->chosen = choice->children[size_t(at)];
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void choose_from_all_children(HWND client) {
    ClientView v = sync_children(client);
    Choice choice{{}, v.active};
    for (HWND c : v.children)
        if (IsWindowVisible(c)) choice.children.push_back(c);
    if (choice.children.empty()) return;
    TemplateBytes t;
    t.u32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    t.u32(0);
    t.u16(3);
    for (short v2 : {short(0), short(0), short(160), short(110)}) t.u16(WORD(v2));
    t.u16(0);
    t.u16(0);
    t.text("Select Window");
    t.item(WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 6, 6, 148, 76, list_id, 0x0083, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 88, 46, 14, IDOK, 0x0080, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 84, 88, 46, 14, IDCANCEL, 0x0080, "Cancel");
    if (DialogBoxIndirectParamA(nullptr, t.get(), GetParent(client), select_proc,
                                reinterpret_cast<LPARAM>(&choice)) == IDOK &&
        choice.chosen && IsWindow(choice.chosen)) {
        if (IsIconic(choice.chosen)) SendMessageA(client, WM_MDIRESTORE, WPARAM(choice.chosen), 0);
        activate_child(client, choice.chosen);
    }
}

} // namespace kvt::user::mdi
