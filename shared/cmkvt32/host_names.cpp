// The recently used host names shown in the network programs' host combo boxes, kept newest
// first in the local settings file.
#include "cmkvt32.h"
#include "kvtut32.h"

#include "win/user.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* hosts_section = "KVT";
constexpr const char* hosts_key = "Hostnames";
constexpr size_t list_buffer = 1024;
constexpr WPARAM host_text_limit = 50;
constexpr int kept_besides_newest = 9;

std::string combo_item(HWND combo, int index) {
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length == CB_ERR || length < 0) return {};
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

// Appends a name and its ";" while the list still fits the settings buffer.
bool append_host(std::string& list, const std::string& name) {
    if (name.empty() || list.size() + name.size() + 1 >= list_buffer) return false;
    list += name;
    list += ';';
    return true;
}

} // namespace

extern "C" {

void WINAPI DisplayListToComboBoxKVT(HWND hDlg, int nComboId, LPSTR lpList, LPCSTR lpDelimiters) {
    HWND combo = GetDlgItem(hDlg, nComboId);
    if (!combo) return;
    SendMessageA(combo, CB_LIMITTEXT, host_text_limit, 0);
    if (!lpList || !lpDelimiters) return;
    LPSTR cursor = lpList;
    bool first = true;
    while (LPSTR name = LstrtokKVT(&cursor, lpDelimiters)) {
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
        if (first) SetWindowTextA(combo, name);
        first = false;
    }
}

void WINAPI PutHostNamesInCBKVT(HWND hDlg, int nComboId) {
    std::array<char, list_buffer> list{};
    GetProfileStringKVT(hosts_section, hosts_key, " ", list.data(), int(list.size()), 0, 0);
    if (std::char_traits<char>::length(list.data()) > 1)
        DisplayListToComboBoxKVT(hDlg, nComboId, list.data(), ";");
}

void WINAPI AddHostNameToCBKVT(HWND hDlg, LPCSTR lpHostName, int nComboId) {
    HWND combo = GetDlgItem(hDlg, nComboId);
    if (!combo || !lpHostName || !*lpHostName) return;
    std::string name(lpHostName);
    if (name.size() > host_text_limit) name.resize(host_text_limit);
    // A name that only begins another one is a different host: the search must match whole
    // names, or a shorter name could never join the list.
    LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    if (count < 0) count = 0;
    if (found != CB_ERR && (found == 0 || count < 2)) return;

    std::string list;
    append_host(list, name);
    int kept = 0;
    for (int i = 0; i < int(count) && kept < kept_besides_newest; ++i) {
        if (i == found) continue;
        if (append_host(list, combo_item(combo, i))) ++kept;
    }
    WriteProfileStringKVT(hosts_section, hosts_key, list.c_str());
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(combo, name.c_str());
    DisplayListToComboBoxKVT(hDlg, nComboId, list.data(), ";");
}

} // extern "C"
