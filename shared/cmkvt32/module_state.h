// The per-process state of CMKVT32: its own module (whose templates its dialogs use) and the
// counter of numbered DOS names.
#pragma once

#include "win/types.h"

#include <cstdint>

namespace cmkvt32 {

struct ModuleState {
    int attach_count = 0;
    HINSTANCE own_module = nullptr;
    // The next number of a name made from a number: 0 first, up to 999, then 1 again.
    std::uint16_t next_name_number = 0;
};

ModuleState& module_state();

} // namespace cmkvt32
