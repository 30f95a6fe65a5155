// The multiple-provider router: the network providers the registry names, loaded and bound
// once per process, and the WNet calls handed to them in the registry's order. A provider
// answers "not mine" with a not-connected or bad-name code and the next one is asked. A root
// whose registry names no order has the suite's own provider, the LPR client.
#include "network_browse.h"

#include "handle_table.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::mpr {
namespace {

// Loads the network providers named in the registry and passes WNet calls along them until one
// takes the call. providers() loads them on first use and hands out raw pointers, which stay good
// because the list is never emptied. In the connection calls not_mine decides whether the next
// provider is asked, and finish sets the Win32 last error and records a provider's failure for
// WNetGetLastErrorA. An enumeration handle stands for a set of provider handles, read one provider
// after another and closed together.
constexpr const char* order_key = "System\\CurrentControlSet\\Control\\NetworkProvider\\Order";

// The provider a registry without an order stands for: the suite's LPR client, so that a user
// connects a port to a remote queue without installing anything first.
struct BuiltInProvider {
    // Matched without regard to case against the entries of the provider order.
    const char* service;
    // Used when the registry gives no ProviderPath, as `name` is when it gives no Name; a registry
    // value that is not empty wins.
    const char* library;
    const char* name;
};
constexpr BuiltInProvider suite_provider{"KVTLPR", "KVTLPR.DLL", "LPR Network"};

// One loaded library and its entry points. An entry the library does not export stays null, so
// callers test it before use; get_caps alone is sure to be there, since load_provider drops a
// library without it.
struct NetworkProvider {
    std::string name; // the display name WNetGetLastError reports
    HMODULE module = nullptr;
    PF_NPGetCaps get_caps = nullptr;
    PF_NPBrowseDialog browse_dialog = nullptr;
    PF_NPAddConnection add_connection = nullptr;
    PF_NPCancelConnection cancel_connection = nullptr;
    PF_NPGetConnection get_connection = nullptr;
    PF_NPGetError get_error = nullptr;
    PF_NPGetErrorText get_error_text = nullptr;
    PF_NPOpenEnum open_enum = nullptr;
    PF_NPEnumResource enum_resource = nullptr;
    PF_NPCloseEnum close_enum = nullptr;
    // What the provider says of itself when it is loaded.
    DWORD spec_version = 0;
    DWORD net_type = 0;
    DWORD driver_version = 0;
};

// One WNetOpenEnum: an enumeration at each provider that opened one, read in turn.
struct Enumeration {
    // May be empty when no provider opened an enumeration; the first read then reports no more
    // items.
    std::vector<std::pair<const NetworkProvider*, HANDLE>> parts;
    // The part being read. It only moves forward, so once past the end each later read reports no
    // more items.
    size_t current = 0;
};

// The latest recorded failure, not the latest result: finish leaves it alone on success and when
// it is given no provider. A reader should therefore compare the code with the one it was
// returned, as failure_text in connection_dialog.cpp does.
struct LastError {
    DWORD code = 0;
    std::string text;
    std::string provider;
};

// The mutex guards `loaded` and `providers`. Each provider sits behind its own unique_ptr, so
// pointers to it hold while the vector grows.
struct RouterState {
    std::mutex mutex;
    bool loaded = false;
    std::vector<std::unique_ptr<NetworkProvider>> providers;
    HandleTable<Enumeration> enumerations;
};

// Allocated once and never deleted, so no destructor runs at process exit and the provider
// pointers last as long as the process.
RouterState& router() {
    static auto& s = *new RouterState;
    return s;
}

// Extended errors belong to the thread that made the call.
LastError& last_error() {
    thread_local LastError error;
    return error;
}

// A string value; none when the key or the value is missing (an empty one is there).
std::optional<std::string> read_value(HKEY root, const std::string& path, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char buffer[MAX_PATH] = {};
    // One byte less than the zeroed buffer, so the text is terminated even when the stored value
    // is not.
    DWORD type = 0, size = sizeof(buffer) - 1;
    LONG result =
        RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    // Another type, or a value longer than 259 bytes, counts as missing.
    if (result != ERROR_SUCCESS || type != REG_SZ) return {};
    // The registry's size usually includes the terminator; strnlen leaves it out of the string.
    return std::string(buffer, strnlen(buffer, size));
}

std::string read_string(HKEY root, const std::string& path, const char* value) {
    return read_value(root, path, value).value_or("");
}

// Looks an export up by name, then by ordinal; ordinal 0 means there is none to fall back on. The
// cast checks nothing, so F has to match the export's real signature and calling convention.
template <typename F> F bind(HMODULE module, const char* name, WORD ordinal) {
    FARPROC entry = GetProcAddress(module, name);
    if (!entry && ordinal) entry = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    return reinterpret_cast<F>(entry);
}

// Gives nullptr when no library is named, it cannot be loaded or it has no NPGetCaps; providers()
// then leaves the service out and goes on. The display name comes from the registry, else from the
// suite's own entry, else it is the service name.
std::unique_ptr<NetworkProvider> load_provider(std::string_view service) {
    std::string path =
        "System\\CurrentControlSet\\Services\\" + std::string(service) + "\\NetworkProvider";
    std::string library = read_string(HKEY_LOCAL_MACHINE, path, "ProviderPath");
    const bool built_in = lstrcmpiA(std::string(service).c_str(), suite_provider.service) == 0;
    if (library.empty() && built_in) library = suite_provider.library;
    if (library.empty()) return nullptr;
    auto provider = std::make_unique<NetworkProvider>();
    provider->name = read_string(HKEY_LOCAL_MACHINE, path, "Name");
    if (provider->name.empty() && built_in) provider->name = suite_provider.name;
    if (provider->name.empty()) provider->name = std::string(service);
    // A provider that is kept is never unloaded, since its function pointers lead into this
    // module.
    provider->module = LoadLibraryA(library.c_str());
    if (!provider->module) return nullptr;
    HMODULE m = provider->module;
    provider->get_connection = bind<PF_NPGetConnection>(m, "NPGetConnection", 12);
    provider->get_caps = bind<PF_NPGetCaps>(m, "NPGetCaps", 13);
    provider->browse_dialog = bind<PF_NPBrowseDialog>(m, "NPBrowseDialog", 15);
    provider->add_connection = bind<PF_NPAddConnection>(m, "NPAddConnection", 17);
    provider->cancel_connection = bind<PF_NPCancelConnection>(m, "NPCancelConnection", 18);
    provider->get_error = bind<PF_NPGetError>(m, "NPGetError", 19);
    provider->get_error_text = bind<PF_NPGetErrorText>(m, "NPGetErrorText", 20);
    provider->open_enum = bind<PF_NPOpenEnum>(m, "NPOpenEnum", 0);
    provider->enum_resource = bind<PF_NPEnumResource>(m, "NPEnumResource", 0);
    provider->close_enum = bind<PF_NPCloseEnum>(m, "NPCloseEnum", 0);
    // Without its capabilities a library is not a network provider.
    if (!provider->get_caps) {
        // NetworkProvider has no destructor that frees the module, so it is released by hand.
        FreeLibrary(m);
        return nullptr;
    }
    // Asked once at load, as providers expect: some do their own set-up on these questions
    // (a printing provider registers its print provider when asked for its driver version).
    provider->spec_version = provider->get_caps(WNNC_SPEC_VERSION);
    provider->net_type = provider->get_caps(WNNC_NET_TYPE);
    provider->driver_version = provider->get_caps(WNNC_DRIVER_VERSION);
    return provider;
}

// Returns the providers in registry order, loading them on the first call. The lock is held
// through the loading, so a second thread waits for the complete list and does not see half of it.
std::vector<const NetworkProvider*> providers() {
    auto& state = router();
    std::lock_guard lock(state.mutex);
    if (!state.loaded) {
        // Set before the work, so an order that yields no provider is not tried again on each
        // call.
        state.loaded = true;
        // Only a missing value falls back to the suite's provider; a value that is present but
        // empty yields no providers.
        std::string order = read_value(HKEY_LOCAL_MACHINE, order_key, "ProviderOrder")
                                .value_or(suite_provider.service);
        size_t start = 0;
        // Splits at commas. For "A, B" the first piece is "A" and start becomes 2; the second is "
        // B", trimmed to "B", and start becomes 5, past the size of 4, which ends the loop. Empty
        // pieces are skipped.
        while (start <= order.size()) {
            size_t comma = order.find(',', start);
            if (comma == std::string::npos) comma = order.size();
            std::string service = order.substr(start, comma - start);
            while (!service.empty() && service.front() == ' ') service.erase(service.begin());
            while (!service.empty() && service.back() == ' ') service.pop_back();
            if (!service.empty())
                if (auto provider = load_provider(service))
                    state.providers.push_back(std::move(provider));
            start = comma + 1;
        }
    }
    // Callers get a copy of the list and walk it without the lock, which matters because a
    // provider's call may keep a dialog open for long.
    std::vector<const NetworkProvider*> out;
    for (auto& p : state.providers) out.push_back(p.get());
    return out;
}

// A provider's text for one of its codes; empty when it has none.
std::string provider_text(const NetworkProvider* provider, DWORD code) {
    if (!provider->get_error_text) return {};
    char text[256] = {};
    DWORD size = sizeof(text);
    if (provider->get_error_text(code, text, &size) != WN_SUCCESS) return {};
    // The bound holds even if the provider fills the buffer without a terminator.
    return std::string(text, strnlen(text, sizeof(text)));
}

// The router's result: the code becomes the thread's last error, and a provider's failure is
// remembered with the provider's name and text for WNetGetLastError.
DWORD finish(DWORD code, const NetworkProvider* provider = nullptr) {
    // Without a provider the code is the router's own answer, and the thread's record stays as it
    // was.
    if (provider && code != WN_SUCCESS) {
        LastError& error = last_error();
        error.code = code;
        error.provider = provider->name;
        error.text.clear();
        error.text = provider_text(provider, code);
        // Without a text for the code it returned, the provider's words are those of the error
        // it remembers: its own code, before it was mapped to a system one.
        if (error.text.empty() && provider->get_error) {
            DWORD remembered = 0;
            // A remembered code equal to `code` was already looked up without finding a text, so
            // it is not tried twice.
            if (provider->get_error(&remembered) == WN_SUCCESS && remembered && remembered != code)
                error.text = provider_text(provider, remembered);
        }
    }
    // Done last, because the provider calls above may change the thread's last error themselves.
    SetLastError(code);
    return code;
}

// The answers that send a call on to the next provider. Any other code, success included, ends the
// search, so adding a code here lets later providers be asked after it.
bool not_mine(DWORD code) {
    return code == ERROR_NOT_CONNECTED || code == ERROR_BAD_NET_NAME || code == ERROR_BAD_NETPATH ||
           code == ERROR_NOT_SUPPORTED || code == ERROR_BAD_DEVICE || code == ERROR_BAD_PROVIDER;
}

// A null or empty name matches every provider. Otherwise the display name is compared without
// regard to case, not the service name.
bool named(const NetworkProvider* provider, LPCSTR wanted) {
    return !wanted || !*wanted || lstrcmpiA(provider->name.c_str(), wanted) == 0;
}

} // namespace

// Tells only that some provider exports a browse dialog, not that browsing will succeed. It may be
// the call that loads the providers.
bool can_browse() {
    for (const NetworkProvider* provider : providers())
        if (provider->browse_dialog) return true;
    return false;
}

// Opens the browse dialog of each provider that has one until an answer is not a disowning one.
// `chosen` is written only on success. ERROR_NO_NETWORK comes back when no provider has a dialog
// or all that have one disowned the request.
DWORD browse_for_printer(HWND owner, std::string& chosen) {
    for (const NetworkProvider* provider : providers()) {
        if (!provider->browse_dialog) continue;
        char buffer[MAX_PATH] = {};
        DWORD code = provider->browse_dialog(owner, WNBD_CONN_PRINTQ, buffer);
        if (code == WN_SUCCESS && buffer[0]) {
            chosen.assign(buffer, strnlen(buffer, sizeof buffer));
            return finish(WN_SUCCESS);
        }
        // The user closed the provider's list: no other provider's comes up after it.
        if (code == WN_SUCCESS || code == WN_CANCEL) return finish(WN_CANCEL);
        if (!not_mine(code)) return finish(code, provider);
    }
    return finish(ERROR_NO_NETWORK);
}

} // namespace kvt::mpr

using namespace kvt::mpr;

extern "C" {

// Offers the connection to the providers that can add one and match lpProvider, in order. The
// caller gets the code of the last one asked, so if all disown the path, the last one's reason is
// reported.
KVT_API DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword,
                                         LPCSTR lpUserName, DWORD dwFlags) {
    if (!lpNetResource) return finish(ERROR_INVALID_ADDRESS);
    if (!lpNetResource->lpRemoteName || !*lpNetResource->lpRemoteName)
        return finish(ERROR_BAD_NET_NAME);
    auto all = providers();
    if (all.empty()) return finish(ERROR_NO_NETWORK);
    // Stands if no provider is asked at all, for instance when none exports NPAddConnection.
    DWORD code = ERROR_BAD_NET_NAME;
    const NetworkProvider* last = nullptr;
    for (const NetworkProvider* provider : all) {
        if (!provider->add_connection || !named(provider, lpNetResource->lpProvider)) continue;
        // Reset for each provider; the null buffer with size 0 asks for no access name back.
        DWORD result = 0, size = 0;
        code = provider->add_connection(GetFocus(), lpNetResource, const_cast<LPSTR>(lpPassword),
                                        const_cast<LPSTR>(lpUserName), dwFlags, nullptr, &size,
                                        &result);
        last = provider;
        if (!not_mine(code)) break;
    }
    // A provider was named but none was asked, so the provider name is at fault and not the
    // network path.
    if (lpNetResource->lpProvider && *lpNetResource->lpProvider && !last)
        return finish(ERROR_BAD_PROVIDER);
    return finish(code, last);
}

// The short form: any resource type, no user name and no provider name, so all providers that can
// add a connection may be asked. The const_casts are there because NETRESOURCEA has non-const
// string fields.
KVT_API DWORD WINAPI WNetAddConnectionA(LPCSTR lpRemoteName, LPCSTR lpPassword,
                                        LPCSTR lpLocalName) {
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpLocalName = const_cast<LPSTR>(lpLocalName);
    resource.lpRemoteName = const_cast<LPSTR>(lpRemoteName);
    return WNetAddConnection2A(&resource, lpPassword, nullptr, CONNECT_UPDATE_PROFILE);
}

// Asks the providers in turn to cancel lpName until one does not disown it. The flags are not
// handed on, since the provider's entry takes only the name and the force switch.
KVT_API DWORD WINAPI WNetCancelConnection2A(LPCSTR lpName, DWORD, BOOL fForce) {
    if (!lpName || !*lpName) return finish(ERROR_INVALID_ADDRESS);
    auto all = providers();
    if (all.empty()) return finish(ERROR_NO_NETWORK);
    DWORD code = ERROR_NOT_CONNECTED;
    const NetworkProvider* last = nullptr;
    for (const NetworkProvider* provider : all) {
        if (!provider->cancel_connection) continue;
        code = provider->cancel_connection(const_cast<LPSTR>(lpName), fForce);
        last = provider;
        if (!not_mine(code)) break;
    }
    // Every provider disowning the name means it was never connected.
    if (not_mine(code)) code = ERROR_NOT_CONNECTED;
    // The provider is asked for a text for the code as mapped: its ERROR_BAD_DEVICE, for example,
    // is recorded as ERROR_NOT_CONNECTED.
    return finish(code, last);
}

KVT_API DWORD WINAPI WNetCancelConnectionA(LPCSTR lpName, BOOL fForce) {
    return WNetCancelConnection2A(lpName, CONNECT_UPDATE_PROFILE, fForce);
}

// Finds the remote name behind a local one. Any disowning answer left at the end becomes
// ERROR_NOT_CONNECTED, so callers have one code to test for a free port.
KVT_API DWORD WINAPI WNetGetConnectionA(LPCSTR lpLocalName, LPSTR lpRemoteName, LPDWORD lpnLength) {
    // A null name buffer is accepted only with a length of 0, which asks for the needed size.
    if (!lpLocalName || !lpnLength || (!lpRemoteName && *lpnLength))
        return finish(ERROR_INVALID_ADDRESS);
    if (!*lpLocalName) return finish(ERROR_BAD_DEVICE);
    auto all = providers();
    if (all.empty()) return finish(ERROR_NO_NETWORK);
    DWORD code = ERROR_NOT_CONNECTED;
    const NetworkProvider* last = nullptr;
    for (const NetworkProvider* provider : all) {
        if (!provider->get_connection) continue;
        // Each provider gets the caller's full length afresh, so one that changes it and then
        // disowns the name does not affect the next.
        DWORD size = *lpnLength;
        code = provider->get_connection(const_cast<LPSTR>(lpLocalName), lpRemoteName, &size);
        last = provider;
        // On ERROR_MORE_DATA the caller learns the length it needs; on other failures its value
        // stays untouched.
        if (code == WN_SUCCESS || code == ERROR_MORE_DATA) *lpnLength = size;
        if (!not_mine(code)) break;
    }
    if (not_mine(code)) code = ERROR_NOT_CONNECTED;
    // A buffer that is too small is the caller's matter, so it is not recorded as a provider
    // failure.
    return finish(code, code == ERROR_MORE_DATA ? nullptr : last);
}

// Opens an enumeration at each matching provider and returns one handle for them all. Providers
// that disown the request are left out; if all do, the handle is still valid and its first read
// finds no items.
KVT_API DWORD WINAPI WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage,
                                   LPNETRESOURCEA lpNetResource, LPHANDLE lphEnum) {
    if (!lphEnum) return finish(ERROR_INVALID_ADDRESS);
    *lphEnum = nullptr;
    // The range test works because the scope constants are consecutive, from RESOURCE_CONNECTED 1
    // to RESOURCE_REMEMBERED 3.
    if (dwScope < RESOURCE_CONNECTED || dwScope > RESOURCE_REMEMBERED)
        return finish(ERROR_INVALID_PARAMETER);
    auto all = providers();
    if (all.empty()) return finish(ERROR_NO_NETWORK);
    auto enumeration = std::make_shared<Enumeration>();
    for (const NetworkProvider* provider : all) {
        // All three entries are needed: an enumeration that could be opened but not read or closed
        // is of no use.
        if (!provider->open_enum || !provider->enum_resource || !provider->close_enum) continue;
        if (lpNetResource && !named(provider, lpNetResource->lpProvider)) continue;
        HANDLE own = nullptr;
        DWORD code = provider->open_enum(dwScope, dwType, dwUsage, lpNetResource, &own);
        if (code == WN_SUCCESS) {
            enumeration->parts.emplace_back(provider, own);
            continue;
        }
        if (!not_mine(code)) {
            // The caller gets no handle on failure, so the enumerations already opened have to be
            // closed here.
            for (auto& [opened, handle] : enumeration->parts) opened->close_enum(handle);
            return finish(code, provider);
        }
    }
    uint32_t id = router().enumerations.insert(enumeration);
    // An id of 0 means the table did not take the entry, and the provider handles are closed as
    // above.
    if (!id) {
        for (auto& [opened, handle] : enumeration->parts) opened->close_enum(handle);
        return finish(ERROR_NOT_ENOUGH_MEMORY);
    }
    *lphEnum = kvt::handle_from_value<HANDLE>(id);
    return finish(WN_SUCCESS);
}

KVT_API DWORD WINAPI WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer,
                                       LPDWORD lpBufferSize) {
    auto enumeration = router().enumerations.get(kvt::handle_value(hEnum));
    if (!enumeration) return finish(ERROR_INVALID_HANDLE);
    if (!lpcCount || !lpBufferSize || (!lpBuffer && *lpBufferSize))
        return finish(ERROR_INVALID_ADDRESS);
    DWORD wanted = *lpcCount;
    // One provider's entries per call; the next provider follows when one runs out.
    while (enumeration->current < enumeration->parts.size()) {
        auto [provider, handle] = enumeration->parts[enumeration->current];
        // Fresh copies for each provider, since one that has run out may have overwritten its
        // count and size.
        DWORD count = wanted;
        DWORD size = *lpBufferSize;
        DWORD code = provider->enum_resource(handle, &count, lpBuffer, &size);
        // Success with no entries also counts as the end of this provider; returned as it is, it
        // would give the caller a success with nothing in it.
        if (code == ERROR_NO_MORE_ITEMS || (code == WN_SUCCESS && count == 0)) {
            ++enumeration->current;
            continue;
        }
        if (code == WN_SUCCESS) *lpcCount = count;
        // With ERROR_MORE_DATA the size tells the caller how large a buffer to bring; the count is
        // left alone and `current` stays, so the next call asks the same provider.
        if (code == WN_SUCCESS || code == ERROR_MORE_DATA) *lpBufferSize = size;
        return finish(code, code == WN_SUCCESS || code == ERROR_MORE_DATA ? nullptr : provider);
    }
    *lpcCount = 0;
    return finish(ERROR_NO_MORE_ITEMS);
}

KVT_API DWORD WINAPI WNetCloseEnum(HANDLE hEnum) {
    // Removed from the table first, so the handle is no longer valid even if a provider fails to
    // close its part.
    auto enumeration = router().enumerations.remove(kvt::handle_value(hEnum));
    if (!enumeration) return finish(ERROR_INVALID_HANDLE);
    DWORD code = WN_SUCCESS;
    for (auto& [provider, handle] : enumeration->parts) {
        DWORD closed = provider->close_enum(handle);
        // The first failure is the one returned, and the remaining parts are closed all the same.
        if (closed != WN_SUCCESS && code == WN_SUCCESS) code = closed;
    }
    return finish(code);
}

// Replaces the calling thread's record as a whole, with null strings stored as empty ones. It
// leaves the Win32 last error alone.
KVT_API void WINAPI WNetSetLastErrorA(DWORD err, LPSTR lpError, LPSTR lpProviders) {
    LastError& error = last_error();
    error.code = err;
    error.text = lpError ? lpError : "";
    error.provider = lpProviders ? lpProviders : "";
}

KVT_API DWORD WINAPI WNetGetLastErrorA(LPDWORD lpError, LPSTR lpErrorBuf, DWORD nErrorBufSize,
                                       LPSTR lpNameBuf, DWORD nNameBufSize) {
    // Returned directly and not through finish, so that asking about an error does not change the
    // thread's Win32 last error.
    if (!lpError || (!lpErrorBuf && nErrorBufSize) || (!lpNameBuf && nNameBufSize))
        return ERROR_INVALID_ADDRESS;
    const LastError& error = last_error();
    *lpError = error.code;
    // Both texts are cut to their buffers, as Win32 does, always terminated.
    auto copy = [](const std::string& text, LPSTR buffer, DWORD size) {
        if (!buffer || !size) return;
        // One byte is kept for the terminator: a text of 5 characters in a buffer of 4 gives 3
        // characters and the zero.
        size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    };
    copy(error.text, lpErrorBuf, nErrorBufSize);
    copy(error.provider, lpNameBuf, nNameBufSize);
    return WN_SUCCESS;
}

} // extern "C"
