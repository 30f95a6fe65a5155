// The host field of the Open Session dialog and the Setup window: a free-text edit, or the
// list of servers the transport service offers.
#include "app_state.h"
#include "resource_ids.h"
#include "session_control.h"

#include <array>

namespace trmvue32 {
namespace {

// A host-list node as the transport service keeps it: the next node, then the name.
struct HostNode {
    HostNode* next;
    // The name starts here and is read as a zero-terminated string running past the declared byte,
    // so copying a node by value would cut it off.
    char name[1];
};

// Does nothing when the Setup window is absent or has no menu, so the Open Session dialog can use
// the same path.
void set_setup_items(bool enabled) {
    HWND setup = app().setup_window;
    HMENU menu = setup != nullptr ? GetMenu(setup) : nullptr;
    if (menu == nullptr) return;
    for (UINT id : {112u, 113u, 114u}) EnableMenuItem(menu, id, enabled ? MF_ENABLED : MF_GRAYED);
}

void empty_list(HWND dialog) {
    // CB_DELETESTRING returns how many rows remain: three rows give 2, 1, 0 and the loop ends. On
    // an empty list it returns an error below zero, which ends it too.
    while (SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_DELETESTRING, 0, 0) > 0) {
    }
}

} // namespace

// The service's answer picks the control: below zero is an error whose negated value is the
// message id, above zero means a free-text host name, and zero means a list, which may be empty.
// Service 0xFFFF leaves the dialog untouched.
void FillHostField(HWND dialog, SessionProfile& profile) {
    AppState& a = app();
    if (profile.transport_service == 0xFFFF) return;
    // An earlier fill may have disabled these after an error or an empty list, so each fill starts
    // by enabling them.
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    set_setup_items(true);
    HostNode* list = nullptr;
    SetCapture(dialog);
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int r = TermGetHostList(dialog, profile.transport_service, &list);
    SetCursor(old);
    ReleaseCapture();
    if (a.host_control != 0) ShowWindow(GetDlgItem(dialog, a.host_control), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, r > 0 ? IDC_HOST_LIST : IDC_HOST_EDIT), SW_HIDE);
    if (r < 0) {
        MessageBoxA(dialog,
                    ServiceMessage(profile.transport_service, -r, IDS_UNIDENTIFIED_READ).c_str(),
                    nullptr, MB_OK);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        set_setup_items(false);
        return;
    }
    if (r > 0) {
        a.host_control = IDC_HOST_EDIT;
        HWND edit = GetDlgItem(dialog, IDC_HOST_EDIT);
        SendMessageA(edit, EM_LIMITTEXT, 256, 0);
        SetWindowTextA(edit, std::string(field_text(profile.host_name)).c_str());
        ShowWindow(edit, SW_SHOW);
        EnableWindow(edit, TRUE);
        return;
    }
    a.host_control = IDC_HOST_LIST;
    HWND combo = GetDlgItem(dialog, IDC_HOST_LIST);
    // With no servers the combo box is shown but disabled. Both return functions check for that
    // and hand nothing back.
    if (list == nullptr) {
        set_field_text(profile.transport_name, "");
        set_field_text(profile.session_name, "");
        set_field_text(profile.logon_script, "");
        MessageBoxA(dialog, ResString(IDS_NO_SERVERS).c_str(), nullptr, MB_OK);
        EnableWindow(combo, FALSE);
        ShowWindow(combo, SW_SHOW);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        set_setup_items(false);
        return;
    }
    int selected = -1;
    const std::string host(field_text(profile.host_name));
    for (HostNode* node = list; node != nullptr; node = node->next) {
        const LRESULT row = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(node->name));
        // The row keeps the node's address, not a copy, so the nodes must stay alive until the
        // list is returned to the service.
        SendMessageA(combo, CB_SETITEMDATA, WPARAM(row), LPARAM(node));
        if (selected < 0 && host == node->name) selected = int(row);
    }
    // A saved host missing from the list is reported, and the first server is selected instead; an
    // empty host name takes the first server silently.
    if (selected < 0) {
        if (!host.empty())
            MessageBoxA(dialog, FormatRes(IDS_SERVER_NOT_AVAILABLE, {host}).c_str(), nullptr,
                        MB_OK);
        selected = 0;
    }
    SendMessageA(combo, CB_SETCURSEL, WPARAM(selected), 0);
    EnableWindow(combo, TRUE);
    ShowWindow(combo, SW_SHOW);
    SetFocus(combo);
}

void ReadHostField(HWND dialog, SessionProfile& profile) {
    if (app().host_control == IDC_HOST_EDIT) {
        std::array<char, 256> text{};
        GetDlgItemTextA(dialog, IDC_HOST_EDIT, text.data(), int(text.size()));
        set_field_text(profile.host_name, text.data());
        return;
    }
    const LRESULT row = SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_GETCURSEL, 0, 0);
    // Without a selected row the profile keeps its host name.
    if (row < 0) return;
    auto* node = reinterpret_cast<HostNode*>(
        SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_GETITEMDATA, WPARAM(row), 0));
    if (node != nullptr) set_field_text(profile.host_name, node->name);
}

// The name is copied into the profile first, because the nodes belong to the service again once
// the list is returned. A free-text host needs only that copy.
void ReturnHostListChosen(HWND dialog, SessionProfile& profile) {
    const int id = app().host_control;
    if (id == 0 || !IsWindowEnabled(GetDlgItem(dialog, id))) return;
    ReadHostField(dialog, profile);
    if (id != IDC_HOST_LIST) return;
    const LRESULT row = SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_GETCURSEL, 0, 0);
    void* chosen = row >= 0 ? reinterpret_cast<void*>(SendDlgItemMessageA(
                                  dialog, IDC_HOST_LIST, CB_GETITEMDATA, WPARAM(row), 0))
                            : nullptr;
    // Row 0 holds the list's head because rows were added in node order, so the combo box must not
    // sort. The pointer has to be fetched before the rows are deleted.
    void* first =
        reinterpret_cast<void*>(SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_GETITEMDATA, 0, 0));
    empty_list(dialog);
    // The controls overlay the profile's own bytes, so anything written through this pointer lands
    // in the profile.
    TermControls* controls = reinterpret_cast<TermControls*>(profile.transport_controls.data());
    TermReturnHostList(dialog, profile.transport_service, first, chosen, &controls);
}

// Hands the list back with no choice made and leaves the profile's host name as it was.
void ReturnHostListNone(HWND dialog, SessionProfile& profile) {
    if (app().host_control != IDC_HOST_LIST || !IsWindowEnabled(GetDlgItem(dialog, IDC_HOST_LIST)))
        return;
    void* first =
        reinterpret_cast<void*>(SendDlgItemMessageA(dialog, IDC_HOST_LIST, CB_GETITEMDATA, 0, 0));
    empty_list(dialog);
    TermReturnHostList(dialog, profile.transport_service, first, nullptr, nullptr);
}

} // namespace trmvue32
