// A network provider for the router tests: it connects local names to remote names under
// "\\testhost\" (not "\\testhost\gone", whose host it remembers as unreachable), asks the
// router's authentication dialog for "\\testhost\secure", keeps its connections in memory and
// enumerates them.
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// Maps the upper-cased local name to the remote name. The map is never destroyed, so it stays
// usable while the process shuts down. Its sorted order is what NPEnumResource counts through.
std::map<std::string, std::string>& connections() {
    static auto& m = *new std::map<std::string, std::string>;
    return m;
}

// Maps an enumeration's handle value to the index of the connection it returns next.
std::map<uintptr_t, size_t>& cursors() {
    static auto& m = *new std::map<uintptr_t, size_t>;
    return m;
}

// The provider's own code of its last failure, which WNetGetError reports.
constexpr DWORD host_unreachable = 770;
// Set only by the attempt on the unreachable name and never cleared, so a later success leaves it
// standing.
DWORD remembered = 0;

// A null name becomes an empty string. The cast matters because toupper is undefined for negative
// char values.
std::string upper(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) c = char(toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" {

KVT_API DWORD WINAPI NPGetCaps(DWORD index) {
    return index == WNNC_CONNECTION ? 0x17 : 0;
}

// Checks the host, the unreachable name, the local name and then the password. The table changes
// only in the last step, so any refusal leaves the connections as they were.
KVT_API DWORD WINAPI NPAddConnection(HWND owner, LPNETRESOURCEA resource, LPSTR password, LPSTR,
                                     DWORD, LPSTR, LPDWORD, LPDWORD) {
    std::string remote = resource->lpRemoteName;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Unlike local names, remote names are compared with their case.
    if (remote.rfind("\\\\testhost\\", 0) != 0) return ERROR_BAD_NET_NAME;
    if (remote == "\\\\testhost\\gone") {
        remembered = host_unreachable;
        return ERROR_BAD_NET_NAME;
    }
    std::string local = upper(resource->lpLocalName);
    if (connections().count(local)) return ERROR_ALREADY_ASSIGNED;
    // The dialog appears only when no password was passed in; one that is given is accepted as it
    // stands.
    if (remote == "\\\\testhost\\secure" && (!password || !*password)) {
        char user[260] = {}, typed[260] = {};
        AUTHDLGSTRUCTA request{};
        request.cbStructure = sizeof(request);
        request.hwndOwner = owner;
        request.lpResource = resource->lpRemoteName;
        request.lpUsername = user;
        request.cbUsername = sizeof(user);
        request.lpPassword = typed;
        request.cbPassword = sizeof(typed);
        request.dwFlags = 2;
        DWORD answer = NPSAuthenticationDialogA(&request);
        if (answer != WN_SUCCESS) return answer;
        // What the dialog returned becomes part of the stored name, so a test can read it back
        // through NPGetConnection: user "u" and password "p" give "\\testhost\secure as u/p".
        remote += std::string(" as ") + user + "/" + typed;
    }
    connections()[local] = remote;
    return WN_SUCCESS;
}

KVT_API DWORD WINAPI NPCancelConnection(LPSTR name, BOOL) {
    // erase returns how many entries it removed, so 0 means the name was not connected. Only local
    // names are keys; a remote name is not found here.
    return connections().erase(upper(name)) ? WN_SUCCESS : ERROR_NOT_CONNECTED;
}

KVT_API DWORD WINAPI NPGetConnection(LPSTR local, LPSTR remote, LPDWORD size) {
    auto found = connections().find(upper(local));
    if (found == connections().end()) return ERROR_NOT_CONNECTED;
    // The size counts the terminator: "\\testhost\a" has 12 characters and needs 13. With less
    // room the caller gets the needed size and remote is left untouched.
    DWORD needed = DWORD(found->second.size() + 1);
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    memcpy(remote, found->second.c_str(), needed);
    return WN_SUCCESS;
}

KVT_API DWORD WINAPI NPGetError(LPDWORD code) {
    *code = remembered;
    return WN_SUCCESS;
}

KVT_API DWORD WINAPI NPGetErrorText(DWORD code, LPSTR buffer, LPDWORD size) {
    const char* text = code == ERROR_ALREADY_ASSIGNED ? "Already connected"
                       : code == host_unreachable     ? "Unable to connect to host : testhost"
                                                      : "";
    // lstrcpynA cuts the text to the buffer and still terminates it, so a small buffer shortens
    // the message without an error.
    lstrcpynA(buffer, text, int(*size));
    return WN_SUCCESS;
}

// Each open enumeration keeps the index of its next connection.
KVT_API DWORD WINAPI NPOpenEnum(DWORD scope, DWORD, DWORD, LPNETRESOURCEA, LPHANDLE out) {
    if (scope != RESOURCE_CONNECTED) return ERROR_NOT_SUPPORTED;
    // The number is raised before its first use, so the first handle is 1 and never null.
    static uintptr_t last_id = 0;
    cursors()[++last_id] = 0;
    *out = reinterpret_cast<HANDLE>(last_id);
    return WN_SUCCESS;
}

// Returns one connection per call, whatever count was asked for. When the buffer is too small the
// cursor stays put, so a retry with more room gets the same connection.
KVT_API DWORD WINAPI NPEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD size) {
    auto& next = cursors()[reinterpret_cast<uintptr_t>(handle)];
    if (next >= connections().size()) return ERROR_NO_MORE_ITEMS;
    // The cursor is a position and not a key, so connecting or cancelling during an enumeration
    // can shift what comes next.
    auto it = std::next(connections().begin(), long(next));
    // Room for the record, both strings and their two terminators: "X:" with "\\testhost\a" takes
    // 2 + 12 + 2 bytes beyond the record.
    DWORD needed = DWORD(sizeof(NETRESOURCEA) + it->first.size() + it->second.size() + 2);
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    auto* record = static_cast<NETRESOURCEA*>(buffer);
    // The strings are packed right behind the record in the caller's buffer, so its pointers last
    // only as long as that buffer.
    char* strings = reinterpret_cast<char*>(record + 1);
    *record = {};
    record->dwScope = RESOURCE_CONNECTED;
    record->lpLocalName = strcpy(strings, it->first.c_str());
    record->lpRemoteName = strcpy(strings + it->first.size() + 1, it->second.c_str());
    *count = 1;
    ++next;
    return WN_SUCCESS;
}

KVT_API DWORD WINAPI NPCloseEnum(HANDLE handle) {
    return cursors().erase(reinterpret_cast<uintptr_t>(handle)) ? WN_SUCCESS : ERROR_INVALID_HANDLE;
}
}
