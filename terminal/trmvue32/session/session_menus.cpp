// The File, Transmit and Utilities menus kept in step with the session.
#include "app_state.h"
#include "kvtut32.h"
#include "resource_ids.h"
#include "session_control.h"
#include "term_session.h"

#include "win/kernel.h"

#include <string>

namespace trmvue32 {
namespace {

// Keeps the menu bar in step with the session and ties a profile to a transport service. The
// Transmit menu is rebuilt from the command list the service gives for the open session, and the
// count of appended commands in the shared application state tells the next rebuild how many to
// remove. Choosing a service, by default or in the dialog, writes its name into the profile;
// BindTransportService then turns that name into an id and refreshes the control block. Lists
// received from the service are global memory blocks that this code frees after use.
constexpr int kTransmitPosition = 2;
constexpr int kUtilitiesPosition = 3;

// Positions are zero-based, so 2 is the third entry on the bar; a menu inserted before it shifts
// both constants.
HMENU transmit_menu() {
    return GetSubMenu(app().main_menu, kTransmitPosition);
}

} // namespace

void GrayTransmitMenu() {
    EnableMenuItem(app().main_menu, kTransmitPosition, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(app().main_window);
}

// Takes out whatever stands first and leaves transmit_count alone, so it must run before
// BuildTransmitMenu has added commands, or it would remove a real one.
void RemoveTransmitPlaceholder() {
    RemoveMenu(transmit_menu(), 0, MF_BYPOSITION);
    GrayTransmitMenu();
}

void BuildTransmitMenu(bool open) {
    AppState& a = app();
    HMENU menu = transmit_menu();
    // Position 0 every time, because the remaining items move up after each removal.
    for (int i = 0; i < a.transmit_count; ++i) RemoveMenu(menu, 0, MF_BYPOSITION);
    a.transmit_count = 0;
    GrayTransmitMenu();
    if (open) {
        LPSTR list = TermListCommands(a.term_handle);
        if (list != nullptr) {
            // Copied first, because the block behind the list is freed right after.
            std::string text(list);
            if (HGLOBAL handle = GlobalHandle(list)) {
                GlobalUnlock(handle);
                GlobalFree(handle);
            }
            // The text before the first comma holds one flag per command; each later token is two
            // digits and a label. "10,05Break,12Abort" gives Break with id 1005, enabled, and
            // Abort with id 1012, grayed.
            std::size_t comma = text.find(',');
            const std::string available = text.substr(0, comma);
            while (comma != std::string::npos) {
                const std::size_t next = text.find(',', comma + 1);
                const std::string token = text.substr(
                    comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
                comma = next;
                // A token without two leading digits is skipped before the count goes up, so flags
                // are matched to accepted commands, not to places in the list.
                if (token.size() < 2 || !isdigit(static_cast<unsigned char>(token[0])) ||
                    !isdigit(static_cast<unsigned char>(token[1])))
                    continue;
                ++a.transmit_count;
                const UINT id = UINT(1000 + (token[0] - '0') * 10 + (token[1] - '0'));
                // A command beyond the end of the flags is grayed.
                const bool enabled = std::size_t(a.transmit_count - 1) < available.size() &&
                                     available[std::size_t(a.transmit_count - 1)] == '1';
                AppendMenuA(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id,
                            token.substr(2).c_str());
            }
            if (a.transmit_count > 0)
                EnableMenuItem(a.main_menu, kTransmitPosition, MF_BYPOSITION | MF_ENABLED);
        }
    }
    DrawMenuBar(a.main_window);
}

void EnableSessionMenus(bool open) {
    AppState& a = app();
    EnableMenuItem(a.main_menu, kUtilitiesPosition,
                   MF_BYPOSITION | (open ? MF_ENABLED : MF_GRAYED));
    // CloseSession clears session_open before it calls here; otherwise the mapper windows would
    // stay. An open Setup window also keeps them.
    if (!open && !a.session_open && a.setup_window == nullptr) CloseMapperWindows();
    DrawMenuBar(a.main_window);
}

int BindTransportService(SessionProfile& profile, bool with_owner) {
    const std::string name(field_text(profile.transport_name));
    const TermHandle id = TermGetServiceID(name.c_str());
    // The profile holds only 16 bits of the id, so both sides are cut to that width. An unchanged
    // service keeps its stored controls.
    if (std::uint16_t(id) == std::uint16_t(profile.transport_service)) return 1;
    // The stored bytes belong to the previous service and mean nothing to the new one.
    profile.transport_controls.fill(0);
    profile.transport_service = std::uint16_t(id);
    TermControls* controls = reinterpret_cast<TermControls*>(profile.transport_controls.data());
    const int result = TermUpdateControls(id, &controls, with_owner ? app().main_window : nullptr);
    if (result < 0) {
        AppMessage(ServiceMessage(id, -result, IDS_UNIDENTIFIED_UPDATE), MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int SelectDefaultService(SessionProfile& profile) {
    TermServiceInfo* list = TermListServices();
    if (list == nullptr) {
        AppMessage(ResString(IDS_NO_SERVICES), MB_ICONEXCLAMATION);
        return 0;
    }
    char name[9] = {};
    // Room for eight characters and the terminator; the first service listed is the default.
    lstrcpynA(name, list[0].name, sizeof name);
    set_field_text(profile.transport_name, name);
    if (HGLOBAL handle = GlobalHandle(list)) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    // Start-up goes on silently with the service's defaults: with an owner the service would
    // put its options dialog in front of the Open Session dialog.
    return BindTransportService(profile, false);
}

namespace {

struct ServiceList {
    TermServiceInfo* rows = nullptr;
    int count = 0;
    // Does nothing when no list is held, so it may be called on any way out of the dialog.
    void release() {
        if (rows != nullptr)
            if (HGLOBAL handle = GlobalHandle(rows)) {
                GlobalUnlock(handle);
                GlobalFree(handle);
            }
        rows = nullptr;
        count = 0;
    }
};

// The dialog procedure keeps its list and target profile here between messages, so only one such
// dialog can run at a time.
ServiceList g_services;
SessionProfile* g_service_profile = nullptr;

} // namespace

INT_PTR CALLBACK SelectServiceDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        g_service_profile = reinterpret_cast<SessionProfile*>(lparam);
        g_services.rows = TermListServices();
        // The dialog stays up with an empty list and a count of 0, so OK then leaves the profile's
        // service name as it was.
        if (g_services.rows == nullptr) {
            AppMessage(ResString(IDS_NO_SERVICES), MB_OK);
            return TRUE;
        }
        HGLOBAL handle = GlobalHandle(g_services.rows);
        // The list comes without a count, so the count is worked out from the block's size;
        // without a handle one row is assumed.
        g_services.count =
            handle != nullptr ? int(GlobalSize(handle) / sizeof(TermServiceInfo)) : 1;
        int selected = 0;
        for (int i = 0; i < g_services.count; ++i) {
            char description[81] = {};
            lstrcpynA(description, g_services.rows[i].description, sizeof description);
            SendDlgItemMessageA(dialog, IDC_SERVICE_LIST, LB_ADDSTRING, 0, LPARAM(description));
            char name[10] = {};
            lstrcpynA(name, g_services.rows[i].name, sizeof name);
            if (g_service_profile != nullptr &&
                lstrcmpiA(name,
                          std::string(field_text(g_service_profile->transport_name)).c_str()) == 0)
                selected = i;
        }
        SendDlgItemMessageA(dialog, IDC_SERVICE_LIST, LB_SETCURSEL, WPARAM(selected), 0);
        SetFocus(GetDlgItem(dialog, IDC_SERVICE_LIST));
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDOK || (id == IDC_SERVICE_LIST && HIWORD(wparam) == LBN_DBLCLK)) {
            const LRESULT row = SendDlgItemMessageA(dialog, IDC_SERVICE_LIST, LB_GETCURSEL, 0, 0);
            // The row number indexes the service list directly, so the list box must keep the
            // order of insertion. With nothing selected the row is negative and the name stays.
            if (row >= 0 && row < g_services.count && g_service_profile != nullptr) {
                char name[10] = {};
                lstrcpynA(name, g_services.rows[row].name, sizeof name);
                set_field_text(g_service_profile->transport_name, name);
            }
            g_services.release();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            g_services.release();
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// Cancelling counts as success and leaves the binding unchanged; 0 comes back only when binding
// the chosen service fails.
int ChooseTransportService(SessionProfile& profile, HWND parent) {
    if (DialogBoxParamA(app().resources, "SERVICE", parent, SelectServiceDialog,
                        LPARAM(&profile)) <= 0)
        return 1;
    return BindTransportService(profile, true);
}

} // namespace trmvue32
