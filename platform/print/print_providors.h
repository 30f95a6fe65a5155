// The print-provider router: the installed provider libraries, loaded and initialised once
// per process, and the spooler's hand-off of a call to the provider that owns a printer.
#pragma once

#include "win/kernel.h"
#include "win/spool.h"

#include <optional>
#include <string>

namespace kvt::print {

// Where AddPrintProvidor keeps each provider: a key per provider, its library in "Name".
inline constexpr const char* providors_key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers";

// Offers the name to every provider in turn; nullopt when none of them takes it, with the last
// code a declining provider set (or ERROR_INVALID_PRINTER_NAME) as the last error.
std::optional<BOOL> open_through_providors(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA defaults);
// A printer enumeration by name for the providers; nullopt when no provider knows the name.
std::optional<BOOL> enum_through_providors(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed, LPDWORD returned);

// Calls one slot of a provider's table; an empty slot is an operation the provider lacks.
template <typename R, typename... Params, typename... Args>
R call_slot(R(WINAPI* slot)(Params...), Args... args) {
    if (!slot) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return R{};
    }
    return slot(args...);
}

} // namespace kvt::print
