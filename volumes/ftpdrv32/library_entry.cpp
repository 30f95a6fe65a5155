// The driver's entry: its module handle, its optional language library "FTDTXT32.DLL", the
// settings it reads once.
#include "win/kernel.h"

#include "control/code_sets.h"
#include "control/driver_state.h"

#include "kvtut32.h"

namespace ftpdrv {
namespace {

struct LibraryState {
    int attach_count = 0;
    HMODULE module = nullptr;
    HMODULE resources = nullptr;
};

LibraryState library;

} // namespace
} // namespace ftpdrv

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& library = ftpdrv::library;
    if (reason == DLL_PROCESS_ATTACH && library.attach_count++ == 0) {
        library.module = reinterpret_cast<HMODULE>(instance);
        library.resources = GetResourcesKVT("FTDTXT32.DLL", library.module);
        ftpdrv::driver_state().module = library.module;
        ftpdrv::driver_state().resources = library.resources;
        const int interval = GetIniIntKVT("FTP_Protocol", "PeekInterval", 8);
        ftpdrv::driver_state().peek_interval = interval > 0 && interval < 0x10000 ? interval : 8;
        ftpdrv::code_sets().load("DADU32.DLL", 1);
    } else if (reason == DLL_PROCESS_DETACH && library.attach_count > 0 &&
               --library.attach_count == 0) {
        ftpdrv::code_sets().unload();
        FreeResourcesKVT(library.module, library.resources);
        library.resources = nullptr;
        ftpdrv::driver_state().resources = nullptr;
    }
    return TRUE;
}

extern "C" int WINAPI Ftpdrv32Wep(int) {
    return 1;
}
