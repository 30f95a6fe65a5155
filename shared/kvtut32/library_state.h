// The per-process state of KVTUT32: what the attach learnt of the global settings file and the
// resolution of the local one. Each process has its own copy; nothing is shared.
#pragma once

#include "win/types.h"

#include <array>

namespace kvtut32 {

enum class LocalPathState { unresolved, resolved, refused };

// Trivially destructible on purpose: the library's detach (and WEP) may run from the module's
// destructor, after ordinary static objects of the library are gone.
struct LibraryState {
    int attach_count = 0;
    // Set at the first attach when the global file existed then; never cleared.
    bool global_file_present = false;
    // The global file's Paths/KVT_INI value, kept only when it has at least 2 characters.
    bool has_kvt_ini = false;
    std::array<char, 256> kvt_ini{};
    // Used only while a KVT_INI value is kept: it moves once from unresolved and never back.
    LocalPathState local_path_state = LocalPathState::unresolved;
    std::array<char, 128> resolved_local_path{};
    HMODULE own_module = nullptr;
    // The language resource library; until its loader exists, the library's own module.
    HMODULE resource_module = nullptr;
};

LibraryState& library_state();

// The product's registry key, where the about box reads its owner and company.
inline constexpr char product_key[] = "Software\\Vantrel\\LAN Farlane Pro";
// Makes that key from the system's registered owner when it does not exist yet.
void register_product();

} // namespace kvtut32
