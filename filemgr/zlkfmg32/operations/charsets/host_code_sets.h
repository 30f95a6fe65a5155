// The host character sets the connection and profile dialogs offer: the optional code-set
// library DADU32.DLL bound for one command through the binding the suite's programs share,
// its code-set names, and the Windows code set's index.
#pragma once

#include <string>
#include <vector>

namespace zlkfmg32 {

inline constexpr const char* kCodeSetLibrary = "DADU32.DLL";

// What one binding found; empty without the library (every entry then answers with its
// fall-back, so nothing is listed).
struct HostCodeSets {
    bool bound = false;
    std::vector<std::string> names; // by index; an unprintable name is listed empty
    int windows_code_set = 0;
};

// Bind, the queries, Unbind.
HostCodeSets query_host_code_sets();

} // namespace zlkfmg32
