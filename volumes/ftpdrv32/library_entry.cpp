// The driver's entry: its module handle, its optional language library "FTDTXT32.DLL", the
// settings it reads once.
#include "win/kernel.h"

#include "control/code_sets.h"
#include "control/driver_state.h"

#include "driver_library_entry.h"

namespace ftpdrv {
namespace {

constinit volumes::DriverLibraryEntry library("FTDTXT32.DLL");

} // namespace
} // namespace ftpdrv

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& library = ftpdrv::library;
    if (reason == DLL_PROCESS_ATTACH && library.attach(instance)) {
        ftpdrv::driver_state().module = library.module();
        ftpdrv::driver_state().resources = library.resources();
        const int interval = GetIniIntKVT("FTP_Protocol", "PeekInterval", 8);
        ftpdrv::driver_state().peek_interval = interval > 0 && interval < 0x10000 ? interval : 8;
        ftpdrv::code_sets().load("DADU32.DLL", 1);
    } else if (reason == DLL_PROCESS_DETACH &&
               library.detach([] { ftpdrv::code_sets().unload(); })) {
        ftpdrv::driver_state().resources = nullptr;
    }
    return TRUE;
}

extern "C" int WINAPI Ftpdrv32Wep(int) {
    return 1;
}
