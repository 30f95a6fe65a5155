// The router's connection dialog: a printer port, the network path to connect it to (typed,
// or chosen in a provider's own browse list) and Connect, which makes the connection through
// the providers and tells the user why when none would make it. Built in memory, so that it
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
constexpr const char* caption = "Connect Network Printer";
constexpr std::array<const char*, 3> printer_ports{"LPT1", "LPT2", "LPT3"};
// What a provider answers when the user stopped it in a dialog of its own (the LPR client
// gives 1202 for its password and progress dialogs).
constexpr DWORD provider_cancelled = 1202;

std::vector<DWORD> build_template() {
    using kvt::user::ItemClass;
    kvt::user::TemplateBuilder t(caption, 250, 64);
    t.item(ItemClass::static_text, 0xFFFF, "&Device Name:", 8, 10, 50, 10, SS_LEFT)
        .item(ItemClass::combo_box, id_device, "", 60, 8, 60, 60,
              CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)
        .item(ItemClass::static_text, 0xFFFF, "&Path:", 8, 30, 50, 10, SS_LEFT)
        .item(ItemClass::edit, id_path, "", 60, 28, 122, 12,
              ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP)
        .item(ItemClass::button, IDOK, "Connect", 192, 6, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, IDCANCEL, "Cancel", 192, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, id_browse, "&Browse...", 192, 42, 50, 14,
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
    int first_free = -1;
    for (size_t i = 0; i < printer_ports.size(); ++i) {
        SendDlgItemMessageA(dialog, id_device, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(printer_ports[i]));
        if (first_free < 0 && !connected(printer_ports[i])) first_free = int(i);
    }
    SendDlgItemMessageA(dialog, id_device, CB_SETCURSEL, WPARAM(first_free < 0 ? 0 : first_free),
                        0);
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

INT_PTR CALLBACK connection_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        fill_ports(dialog);
        SendDlgItemMessageA(dialog, id_path, EM_LIMITTEXT, MAX_PATH - 1, 0);
        // Without a provider that lists anything, Browse would only ever refuse.
        EnableWindow(GetDlgItem(dialog, id_browse), can_browse());
        SetFocus(GetDlgItem(dialog, id_path));
        return FALSE;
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
