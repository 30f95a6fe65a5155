// The switch's entry: it keeps its module handle at the first attach (the driver names are
// its strings) and answers every other notification with success.
#include "switch_state.h"

namespace {
int attach_count = 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && attach_count++ == 0)
        volsw32::set_module_handle(reinterpret_cast<HMODULE>(instance));
    else if (reason == DLL_PROCESS_DETACH && attach_count > 0)
        --attach_count;
    return TRUE;
}

extern "C" int WINAPI Volsw32Wep(int) {
    return 1;
}
