// The router's connection dialog: a printer port, the network path to connect it to (typed,
// or chosen in a provider's own browse list) and Connect, which makes the connection through
// the providers and tells the user why when none would make it; below, the ports connected
// now, and Disconnect, which cancels the chosen one's connection. Built in memory, so that it
// needs no resource module.
#include "network_browse.h"

#include "user/dialogs/template_builder.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace kvt::mpr {
namespace {

constexpr WORD id_device = 1101;
constexpr WORD id_path = 1102;
constexpr WORD id_browse = 1103;
constexpr WORD id_connections = 1104;
constexpr WORD id_disconnect = 1105;
constexpr const char* caption = "Connect Network Printer";
constexpr std::array<const char*, 3> printer_ports{"LPT1", "LPT2", "LPT3"};
// What a provider answers when the user stopped it in a dialog of its own (the LPR client
// gives 1202 for its password and progress dialogs).
constexpr DWORD provider_cancelled = 1202;

std::vector<DWORD> build_template() {
    using kvt::user::ItemClass;
    kvt::user::TemplateBuilder t(caption, 250, 118);
    t.item(ItemClass::static_text, 0xFFFF, "&Device Name:", 8, 10, 50, 10, SS_LEFT)
        .item(ItemClass::combo_box, id_device, "", 60, 8, 60, 60,
              CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)
        .item(ItemClass::static_text, 0xFFFF, "&Path:", 8, 30, 50, 10, SS_LEFT)
        .item(ItemClass::edit, id_path, "", 60, 28, 122, 12,
              ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP)
        .item(ItemClass::button, IDOK, "Connect", 192, 6, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, IDCANCEL, "Cancel", 192, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, id_browse, "&Browse...", 192, 42, 50, 14,
              BS_PUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::static_text, 0xFFFF, "C&urrent Connections:", 8, 58, 120, 10, SS_LEFT)
        .item(ItemClass::list_box, id_connections, "", 8, 70, 174, 42,
              LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP)
        .item(ItemClass::button, id_disconnect, "D&isconnect", 192, 70, 50, 14,
              BS_PUSHBUTTON | WS_TABSTOP);
    std::vector<BYTE> bytes = t.bytes();
    std::vector<DWORD> aligned((bytes.size() + 3) / 4);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    return aligned;
}

bool connected(const char* port) {
    char remote[MAX_PATH] = {};
    DWORD size = sizeof remote;
    return WNetGetConnectionA(port, remote, &size) == WN_SUCCESS;
}

std::string text_of(HWND dialog, int id) {
    char buffer[MAX_PATH] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

void fill_ports(HWND dialog) {
    SendDlgItemMessageA(dialog, id_device, CB_RESETCONTENT, 0, 0);
    int first_free = -1;
    for (size_t i = 0; i < printer_ports.size(); ++i) {
        SendDlgItemMessageA(dialog, id_device, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(printer_ports[i]));
        if (first_free < 0 && !connected(printer_ports[i])) first_free = int(i);
    }
    SendDlgItemMessageA(dialog, id_device, CB_SETCURSEL, WPARAM(first_free < 0 ? 0 : first_free),
                        0);
}

// The connected ports, each "LPT2:<tab>\\host\queue", the first selected; Disconnect only
// with one to cancel.
void fill_connections(HWND dialog) {
    HWND list = GetDlgItem(dialog, id_connections);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const char* port : printer_ports) {
        char remote[MAX_PATH] = {};
        DWORD size = sizeof remote;
        if (WNetGetConnectionA(port, remote, &size) != WN_SUCCESS) continue;
        std::string line = std::string(port) + ":\t" + remote;
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    const bool any = SendMessageA(list, LB_GETCOUNT, 0, 0) > 0;
    if (any) SendMessageA(list, LB_SETCURSEL, 0, 0);
    HWND disconnect = GetDlgItem(dialog, id_disconnect);
    // The keyboard is not left on a button that has just turned grey.
    if (!any && GetFocus() == disconnect) SetFocus(list);
    EnableWindow(disconnect, any);
}

// The port of the selected connection ("LPT2"); empty when none is selected.
std::string selected_port(HWND dialog) {
    HWND list = GetDlgItem(dialog, id_connections);
    LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index < 0) return {};
    char line[MAX_PATH + 8] = {};
    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0) >= LRESULT(sizeof line)) return {};
    SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(line));
    std::string port(line);
    return port.substr(0, port.find(':'));
}

void tell(HWND dialog, const std::string& text) {
    MessageBoxA(dialog, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// The provider's own words for the last failure, else the code.
std::string failure_text(DWORD code) {
    DWORD error = 0;
    char text[256] = {}, provider[128] = {};
    if (WNetGetLastErrorA(&error, text, sizeof text, provider, sizeof provider) == WN_SUCCESS &&
        error == code && text[0])
        return text;
    return "error " + std::to_string(code);
}

void browse(HWND dialog) {
    std::string chosen;
    DWORD code = browse_for_printer(dialog, chosen);
    if (code == WN_SUCCESS) {
        SetDlgItemTextA(dialog, id_path, chosen.c_str());
        return;
    }
    if (code != WN_CANCEL)
        tell(dialog, "The network could not be browsed: " + failure_text(code) + ".");
}

void connect(HWND dialog) {
    std::string port = text_of(dialog, id_device);
    std::string path = text_of(dialog, id_path);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    while (!path.empty() && path.front() == ' ') path.erase(path.begin());
    if (path.empty()) {
        tell(dialog, "Type the network path of the printer, as \\\\host\\queue, or choose one "
                     "with Browse.");
        SetFocus(GetDlgItem(dialog, id_path));
        return;
    }
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_PRINT;
    resource.lpLocalName = port.data();
    resource.lpRemoteName = path.data();
    DWORD code = WNetAddConnection2A(&resource, nullptr, nullptr, CONNECT_UPDATE_PROFILE);
    if (code == WN_SUCCESS) {
        EndDialog(dialog, IDOK);
        return;
    }
    // A provider's own dialog that the user cancelled has said all there is to say.
    if (code == WN_CANCEL || code == provider_cancelled) return;
    tell(dialog, port + " was not connected to " + path + ": " + failure_text(code) + ".");
}

void disconnect(HWND dialog) {
    std::string port = selected_port(dialog);
    if (port.empty()) {
        tell(dialog, "Choose the connection to cancel in the list of current connections.");
        return;
    }
    DWORD code = WNetCancelConnection2A(port.c_str(), CONNECT_UPDATE_PROFILE, FALSE);
    // The list shows what is connected now, whatever the outcome.
    fill_connections(dialog);
    if (code != WN_SUCCESS) {
        tell(dialog, port + " was not disconnected: " + failure_text(code) + ".");
        return;
    }
    fill_ports(dialog);
}

INT_PTR CALLBACK connection_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        fill_ports(dialog);
        // The columns: the port, then its network path.
        const INT path_column = 28;
        SendDlgItemMessageA(dialog, id_connections, LB_SETTABSTOPS, 1,
                            reinterpret_cast<LPARAM>(&path_column));
        fill_connections(dialog);
        SendDlgItemMessageA(dialog, id_path, EM_LIMITTEXT, MAX_PATH - 1, 0);
        // Without a provider that lists anything, Browse would only ever refuse.
        EnableWindow(GetDlgItem(dialog, id_browse), can_browse());
        SetFocus(GetDlgItem(dialog, id_path));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            connect(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case id_browse:
            browse(dialog);
            return TRUE;
        case id_disconnect:
            disconnect(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace
} // namespace kvt::mpr

extern "C" KVT_API DWORD WINAPI WNetConnectionDialog(HWND hwnd, DWORD dwType) {
    if (dwType != RESOURCETYPE_PRINT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return ERROR_NOT_SUPPORTED;
    }
    static const std::vector<DWORD> dialog_template = kvt::mpr::build_template();
    INT_PTR result =
        DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialog_template.data()),
                                hwnd, kvt::mpr::connection_proc, 0);
    if (result == -1) return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    if (result != IDOK) return 0xFFFFFFFF;
    SetLastError(NO_ERROR);
    return NO_ERROR;
}
