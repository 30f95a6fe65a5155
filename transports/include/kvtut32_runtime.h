// The utility library's language-resource and Winsock start-up exports, bound by ordinal from the
// already loaded KVTUT32 at run time, with the plain platform behaviour when it lacks them.
#pragma once

#include "win/kernel.h"
#include "win/resource.h"
#include "win/winsock.h"

namespace transports {

namespace detail {
inline FARPROC kvtut32_export(int ordinal) {
    HMODULE kvtut32 = GetModuleHandle("KVTUT32.DLL");
    return kvtut32 ? GetProcAddress(kvtut32, MAKEINTRESOURCE(ordinal)) : nullptr;
}
} // namespace detail

// The language resource library, or the fall-back module when there is none.
inline HMODULE get_resources(LPCSTR library, HMODULE fallback) {
    using Proc = HMODULE(WINAPI*)(LPCSTR, HMODULE);
    if (auto proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(detail::kvtut32_export(17))))
        return proc(library, fallback);
    return fallback;
}

inline void free_resources(HMODULE fallback, HMODULE module) {
    using Proc = void(WINAPI*)(HMODULE, HMODULE);
    if (auto proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(detail::kvtut32_export(27)))) {
        proc(fallback, module);
        return;
    }
    if (module && module != fallback) FreeLibrary(module);
}

// Winsock 1.1; each successful start is paired with one WSACleanup.
inline bool winsock_startup() {
    using Proc = int(WINAPI*)();
    if (auto proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(detail::kvtut32_export(51))))
        return proc() == 1;
    WSADATA data{};
    return WSAStartup(0x0101, &data) == 0;
}

} // namespace transports
