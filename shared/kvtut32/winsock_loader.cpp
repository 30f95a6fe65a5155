// Winsock loaded at run time: the library is bound by its standard ordinals for the few calls
// this library makes (start-up, clean-up, name and address look-ups with a blocking hook).
#include "kvtut32.h"

#include "win/kernel.h"
#include "win/winsock.h"

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr const char* winsock_library = "wsock32.dll";
constexpr WORD winsock_version = 0x0101;
constexpr DWORD no_address = 0xFFFFFFFFu;

struct WinsockTable {
    HMODULE module = nullptr;
    int(WINAPI* startup)(WORD, LPWSADATA) = nullptr;
    int(WINAPI* cleanup)() = nullptr;
    FARPROC(WINAPI* set_blocking_hook)(FARPROC) = nullptr;
    int(WINAPI* unhook_blocking_hook)() = nullptr;
    int(WINAPI* get_last_error)() = nullptr;
    void(WINAPI* set_last_error)(int) = nullptr;
    WSock_hostent*(WINAPI* gethostbyaddr)(const char*, int, int) = nullptr;
    WSock_hostent*(WINAPI* gethostbyname)(const char*) = nullptr;
    int(WINAPI* gethostname)(char*, int) = nullptr;
    u_long(WINAPI* inet_addr)(const char*) = nullptr;
};

// Per process and unlocked: one caller at a time, as the table is loaded and dropped per call.
constinit WinsockTable table;
// One library reference for each successful start-up not yet cleaned up: here FreeLibrary
// really unloads, and an unloaded Winsock forgets that it was started.
constinit int started_references = 0;

template <typename Entry> bool bind(Entry& entry, int ordinal) {
    entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(table.module, MAKEINTRESOURCE(ordinal))));
    return entry != nullptr;
}

// Loads the table for the length of one call and drops it again when the call ends.
class LoadedWinsock {
  public:
    LoadedWinsock() : loaded_(LoadWinsockDLL() != 0) {}
    ~LoadedWinsock() {
        if (loaded_) UnloadWinsockDLL();
    }
    LoadedWinsock(const LoadedWinsock&) = delete;
    LoadedWinsock& operator=(const LoadedWinsock&) = delete;
    explicit operator bool() const { return loaded_; }

  private:
    bool loaded_;
};

WSock_hostent* failed_entry() {
    return reinterpret_cast<WSock_hostent*>(intptr_t(-1));
}

// The hook is installed for one look-up only.
bool install_hook(FARPROC hook) {
    return !hook || table.set_blocking_hook(hook) != nullptr;
}

bool remove_hook(FARPROC hook) {
    return !hook || table.unhook_blocking_hook() == 0;
}

} // namespace

extern "C" int WINAPI LoadWinsockDLL(void) {
    if (table.module) return 1;
    table.module = LoadLibrary(winsock_library);
    if (!table.module) return 0;
    bool complete = bind(table.startup, 115) && bind(table.cleanup, 116) &&
                    bind(table.set_blocking_hook, 109) && bind(table.unhook_blocking_hook, 110) &&
                    bind(table.get_last_error, 111) && bind(table.set_last_error, 112) &&
                    bind(table.gethostbyaddr, 51) && bind(table.gethostbyname, 52) &&
                    bind(table.gethostname, 57) && bind(table.inet_addr, 10);
    if (!complete) {
        UnloadWinsockDLL();
        return 0;
    }
    return 1;
}

extern "C" void WINAPI UnloadWinsockDLL(void) {
    if (table.module) FreeLibrary(table.module);
    table = WinsockTable{};
}

extern "C" int WINAPI WinSockStartup(void) {
    LoadedWinsock winsock;
    if (!winsock) return 0;
    WSADATA data{};
    if (table.startup(winsock_version, &data) != 0) return 0;
    if (LoadLibrary(winsock_library)) ++started_references;
    return 1;
}

extern "C" void WINAPI FreeResourcesAndWinsockKVT(HMODULE hFallback, HMODULE hModule) {
    FreeResourcesKVT(hFallback, hModule);
    // Nothing to clean up unless this library started Winsock: loading it only to be told it
    // was never started would load and unload the library for nothing.
    if (started_references == 0) return;
    LoadedWinsock winsock;
    if (!winsock) return;
    table.cleanup();
    if (started_references > 0) {
        --started_references;
        FreeLibrary(table.module);
    }
}

extern "C" WSock_hostent* WINAPI wrhostent(HGLOBAL hHost, FARPROC lpfnHook, LPDWORD lpAddress) {
    LoadedWinsock winsock;
    if (!winsock) return failed_entry();
    auto* text = static_cast<const char*>(hHost ? GlobalLock(hHost) : nullptr);
    if (!text) {
        table.set_last_error(WSAHOST_NOT_FOUND);
        return failed_entry();
    }
    // The block need not be terminated: its text ends at its size at the latest.
    std::string host(text, strnlen(text, GlobalSize(hHost)));
    GlobalUnlock(hHost);

    u_long address = table.inet_addr(host.c_str());
    if (address != no_address) {
        if (lpAddress) *lpAddress = address;
        return nullptr;
    }
    if (!install_hook(lpfnHook)) {
        table.set_last_error(WSAHOST_NOT_FOUND);
        return failed_entry();
    }
    WSock_hostent* entry = table.gethostbyname(host.c_str());
    if (!entry) {
        int error = table.get_last_error();
        remove_hook(lpfnHook);
        table.set_last_error(error == WSAEINTR ? WSAEINTR : WSAHOST_NOT_FOUND);
        return failed_entry();
    }
    if (entry->h_name) {
        size_t length = std::strlen(entry->h_name);
        if (HGLOBAL grown = GlobalReAlloc(hHost, length + 1, GMEM_MOVEABLE)) {
            if (auto* block = static_cast<char*>(GlobalLock(grown))) {
                std::memcpy(block, entry->h_name, length + 1);
                GlobalUnlock(grown);
            }
        }
    }
    if (!remove_hook(lpfnHook)) {
        table.set_last_error(WSAHOST_NOT_FOUND);
        return failed_entry();
    }
    return entry;
}

extern "C" DWORD WINAPI wrhost(HGLOBAL hHost, FARPROC lpfnHook) {
    DWORD address = no_address;
    WSock_hostent* entry = wrhostent(hHost, lpfnHook, &address);
    if (entry == failed_entry()) return no_address;
    if (!entry) return address;
    if (!entry->h_addr_list || !entry->h_addr_list[0] || entry->h_length != 4) return no_address;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

extern "C" LPSTR WINAPI wraddr(DWORD dwAddress, FARPROC lpfnHook) {
    LoadedWinsock winsock;
    if (!winsock) return nullptr;
    if (!install_hook(lpfnHook)) return nullptr;
    std::array<char, 4> bytes{};
    std::memcpy(bytes.data(), &dwAddress, bytes.size());
    WSock_hostent* entry = table.gethostbyaddr(bytes.data(), int(bytes.size()), AF_INET);
    if (!remove_hook(lpfnHook)) return nullptr;
    return entry ? entry->h_name : nullptr;
}

extern "C" DWORD WINAPI getmyipaddr(void) {
    LoadedWinsock winsock;
    if (!winsock) return no_address;
    std::array<char, 128> name{};
    if (table.gethostname(name.data(), int(name.size())) != 0) return no_address;
    WSock_hostent* entry = table.gethostbyname(name.data());
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0] || entry->h_length != 4)
        return no_address;
    DWORD address = 0;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}
