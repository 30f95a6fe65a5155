// Which platform is running, from the version information the system reports, and the
// per-process registry of module handles.
#include "kvtut32.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>

namespace {

constexpr int registry_slots = 20;

struct ModuleRegistry {
    // The first count slots are in use, in order of registration; the others are null.
    std::array<HMODULE, registry_slots> modules{};
    int count = 0;
};

// Per process and unlocked.
constinit ModuleRegistry registered;

// The platform identifier, or -1 when the system would not say.
long platform_id() {
    OSVERSIONINFOA info{};
    // GetVersionEx fails unless the structure's size is set beforehand.
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionEx(&info) ? long(info.dwPlatformId) : -1;
}

} // namespace

extern "C" void WINAPI KVTGetOSVersion(LPDWORD lpMajor, LPDWORD lpMinor) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // After a failure both outputs are 0.
    if (!GetVersionEx(&info)) info = OSVERSIONINFOA{};
    if (lpMajor) *lpMajor = info.dwMajorVersion;
    if (lpMinor) *lpMinor = info.dwMinorVersion;
}

extern "C" int WINAPI KVTOnWin32s(void) {
    // VER_PLATFORM_WIN32s is itself 0, so a failed query has to be -1 to match none of the three
    // platforms.
    return platform_id() == VER_PLATFORM_WIN32s ? 1 : 0;
}

extern "C" int WINAPI KVTOnWin95(void) {
    return platform_id() == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

extern "C" int WINAPI KVTOnWinNT(void) {
    return platform_id() == VER_PLATFORM_WIN32_NT ? 1 : 0;
}

// Registering a module again returns 1 without taking a second slot, so a single removal undoes
// any number of registrations. 0 means the table is full.
extern "C" int WINAPI RegisterDLLInstance(HMODULE hModule) {
    auto end = registered.modules.begin() + registered.count;
    if (std::find(registered.modules.begin(), end, hModule) != end) return 1;
    if (registered.count == registry_slots) return 0;
    registered.modules[size_t(registered.count++)] = hModule;
    return 1;
}

extern "C" int WINAPI UnRegisterDLLInstance(HMODULE hModule) {
    auto end = registered.modules.begin() + registered.count;
    auto found = std::find(registered.modules.begin(), end, hModule);
    if (found == end) return 0;
    // Closes the gap and keeps the order: removing A from A, B, C leaves B, C, C, and the last
    // slot is then cleared.
    std::copy(found + 1, end, found);
    registered.modules[size_t(--registered.count)] = nullptr;
    return 1;
}

// The pointer is to the live table, which later registrations and removals change, while the count
// is a snapshot.
extern "C" HMODULE* WINAPI GetDLLInstances(LPINT lpCount) {
    if (lpCount) *lpCount = registered.count;
    return registered.modules.data();
}
