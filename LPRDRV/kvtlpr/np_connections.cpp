// Connecting LPT ports to remote queues: the KVTNetwork keys ("LPT1:" = "\\host\queue") that
// the print provider reads, and the router's calls on them.
#include "np_state.h"

#include "kvtut32.h"
#include "win/mpr.h"

#include <cstring>

namespace kvt::lpr {
namespace {

// Stores, reads and deletes the setting that ties a local LPT port to a remote queue. A connect
// request checks the port, turns the remote name into host and queue, asks the host when the queue
// is not yet known, and only then writes the key. Lookup and disconnect find that key through the
// same port_key. The setting is the only record of a connection here, so nothing has to be kept in
// step with it in memory.
constexpr DWORD not_connected = 2250;   // ERROR_NOT_CONNECTED
constexpr DWORD more_data = 234;        // ERROR_MORE_DATA
constexpr DWORD bad_pointer = 487;      // ERROR_INVALID_ADDRESS
constexpr DWORD not_supported = 50;     // ERROR_NOT_SUPPORTED
constexpr DWORD bad_net_name = 67;      // ERROR_BAD_NET_NAME
constexpr DWORD already_connected = 85; // ERROR_ALREADY_ASSIGNED
constexpr size_t connection_size = 256;

DWORD GetPortConnection(std::string_view local_name, char* buffer, DWORD* length, DWORD* size) {
    char value[connection_size] = {};
    GetIniStringKVT(lpr_section(), port_key(local_name).c_str(), not_attached.data(), value,
                    sizeof(value));
    // The marker is also the default for a missing key, so a port that was never connected and one
    // set to the marker read alike.
    if (not_attached == value) return KVTReMapError(int(not_connected));
    DWORD needed = DWORD(strlen(value) + 1);
    // A null size counts as too small. The size handed back is the fixed 256, not the exact need:
    // "\\lab\plotter" needs 14 bytes, and a caller offering 10 is told 256.
    if (!size || *size < needed) {
        if (size) *size = connection_size;
        return KVTReMapError(int(more_data));
    }
    memcpy(buffer, value, needed);
    if (length) *length = needed - 1;
    return KVTReMapError(0);
}

} // namespace

std::optional<RemoteName> SplitRemoteName(std::string_view name) {
    if (name.size() >= 260) return std::nullopt;
    // The UNC form is tested first, so an "@" inside such a name does not split it.
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') return split_unc_name(name);
    size_t at = name.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    // The order is the reverse of the UNC form: "ps@printhost" gives the queue "ps" and the host
    // "printhost".
    return RemoteName{std::string(name.substr(at + 1)), std::string(name.substr(0, at))};
}

bool usable_remote(const RemoteName& remote) {
    // The host is held to the UNC limit even when typed as "queue@host", because it is stored in
    // UNC form and split_unc_name refuses a host part over 16 characters.
    return is_wire_name(remote.host, max_unc_host) && is_wire_name(remote.queue, max_queue_name);
}

std::string unc_text(const RemoteName& remote) {
    return "\\\\" + remote.host + "\\" + remote.queue;
}

bool IsPortConnected(std::string_view local_name) {
    char buffer[connection_size];
    DWORD size = sizeof(buffer);
    // The buffer is as large as the one the value is read into, so a lack of room cannot be the
    // reason for a failure.
    return GetPortConnection(local_name, buffer, nullptr, &size) == 0;
}

} // namespace kvt::lpr

using namespace kvt::lpr;

extern "C" {

KVT_API DWORD WINAPI WNetGetConnectionKVT(LPSTR local_name, LPSTR buffer, LPDWORD size) {
    if (!local_name || !buffer) return KVTReMapError(int(bad_pointer));
    if (!is_lpt_port(local_name)) return not_supported;
    return GetPortConnection(local_name, buffer, nullptr, size);
}

KVT_API DWORD WINAPI NPAddConnectionKVT(HWND, LPNETRESOURCEA resource, LPSTR, LPSTR, DWORD, LPSTR,
                                        LPDWORD, LPDWORD) {
    if (!resource || !resource->lpRemoteName) return KVTReMapError(int(bad_net_name));
    if (!resource->lpLocalName) return KVTReMapError(int(bad_pointer));
    std::string_view local = resource->lpLocalName;
    if (!is_lpt_port(local)) return not_supported;
    // An existing connection is not replaced; it has to be cancelled first.
    if (IsPortConnected(local)) return KVTReMapError(int(already_connected));
    std::string key = port_key(local);
    auto remote = SplitRemoteName(resource->lpRemoteName);
    // Host and queue go into command lines and into the UNC name the print provider splits.
    if (!remote || !usable_remote(*remote)) return KVTReMapError(int(bad_net_name));
    std::string remote_name = unc_text(*remote);
    // A known queue is connected without asking the host.
    if (!IsQueueKnown(*remote)) {
        std::string user, password;
        QueryHostForQueue(remote->host, remote_name, remote->queue, user, password);
        // The query returns nothing, so its result is read from the cancel flag and then from the
        // list of known queues, which a successful search extends. The flag is cleared here so
        // that it does not outlive this call.
        if (cancel_requested()) {
            clear_cancel();
            return np_cancelled;
        }
        if (!IsQueueKnown(*remote)) return bad_net_name;
    }
    WriteProfileStringKVT(lpr_section(), key.c_str(), remote_name.c_str());
    return KVTReMapError(0);
}

KVT_API DWORD WINAPI NPCancelConnectionKVT(LPSTR local_name, BOOL) {
    if (!local_name) return KVTReMapError(int(bad_pointer));
    if (!IsPortConnected(local_name)) return KVTReMapError(int(not_connected));
    // A null value deletes the key, after which lookups fall back to the marker.
    WriteProfileStringKVT(lpr_section(), port_key(local_name).c_str(), nullptr);
    return KVTReMapError(0);
}

} // extern "C"
