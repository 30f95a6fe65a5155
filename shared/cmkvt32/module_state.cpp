// CMKVT32's attach and detach in each process; the last detach runs WEP.
#include "module_state.h"

#include "cmkvt32.h"

#include "win/kernel.h"

namespace cmkvt32 {
namespace {

constinit ModuleState state;

} // namespace

ModuleState& module_state() {
    return state;
}

} // namespace cmkvt32

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& state = cmkvt32::module_state();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (++state.attach_count == 1) {
            state = cmkvt32::ModuleState{};
            state.attach_count = 1;
            state.own_module = instance;
        }
        return TRUE;
    case DLL_PROCESS_DETACH:
        if (state.attach_count > 0 && --state.attach_count == 0) CmkvtWep(0);
        return TRUE;
    default:
        return TRUE;
    }
}
