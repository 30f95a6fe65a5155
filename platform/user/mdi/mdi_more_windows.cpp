// The "Select Window" dialog behind the window menu's "More Windows..." entry: every child by
// title, the active one selected; the one chosen is activated.
#include "dialogs/template_builder.h"
#include "mdi_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::user::mdi {
namespace {

constexpr int list_id = 100;

// Lives on the stack of choose_from_all_children while the modal dialog runs; select_proc reaches
// it through DWLP_USER. A row number in the list box is an index into children, so the two must
// keep the same order.
struct Choice {
    std::vector<HWND> children;
    HWND active;
    HWND chosen = nullptr;
};

INT_PTR CALLBACK select_proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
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
            // LB_GETCURSEL gives LB_ERR (-1) when no row is selected. chosen then stays null while
            // the dialog still ends with IDOK, so the caller tests both.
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
    // Hidden children get no row; if the active child is hidden, no row starts out selected.
    for (HWND c : v.children)
        if (IsWindowVisible(c)) choice.children.push_back(c);
    if (choice.children.empty()) return;
    // A list box, OK and Cancel.
    TemplateBuilder t("Select Window", 160, 110);
    // Without LBS_SORT, LB_ADDSTRING appends, which keeps row i at children[i]; with it, OK could
    // pick a different child from the one shown.
    t.item(ItemClass::list_box, list_id, "", 6, 6, 148, 76,
           WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY)
        .item(ItemClass::button, IDOK, "OK", 30, 88, 46, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP)
        .item(ItemClass::button, IDCANCEL, "Cancel", 84, 88, 46, 14, BS_PUSHBUTTON | WS_TABSTOP);
    // The dialog pumps messages while open, so the chosen child may have been destroyed by the
    // time it returns.
    if (DialogBoxIndirectParamA(nullptr, t.get(), GetParent(client), select_proc,
                                reinterpret_cast<LPARAM>(&choice)) == IDOK &&
        choice.chosen && IsWindow(choice.chosen)) {
        if (IsIconic(choice.chosen)) SendMessageA(client, WM_MDIRESTORE, WPARAM(choice.chosen), 0);
        activate_child(client, choice.chosen);
    }
}

} // namespace kvt::user::mdi
