// The module whose templates CMKVT32's dialogs are made from: CMKVT32 itself.
#pragma once

#include "module_state.h"

#include "win/kernel.h"

namespace cmkvt32 {

inline HINSTANCE dialog_module() {
    HINSTANCE own = module_state().own_module;
    return own ? own : HINSTANCE(GetModuleHandleA("CMKVT32"));
}

} // namespace cmkvt32
