// The driver's entry: its module handle and its optional language library "LOCLG32.DLL",
// loaded at the first attach and released at the last.
#include "driver_library_entry.h"
#include "local_driver.h"

#include "win/resource.h"

namespace locdrv32 {
namespace {

constinit volumes::DriverLibraryEntry library("LOCLG32.DLL");

} // namespace

HMODULE own_module() {
    return library.module();
}
HMODULE resource_module() {
    return library.resources() ? library.resources() : library.module();
}

std::string load_text(UINT id) {
    char text[256] = {};
    int length = LoadStringA(resource_module(), id, text, sizeof text);
    if (length <= 0 && resource_module() != own_module())
        length = LoadStringA(own_module(), id, text, sizeof text);
    return length > 0 ? std::string(text, size_t(length)) : std::string();
}

} // namespace locdrv32

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        locdrv32::library.attach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        locdrv32::library.detach();
    return TRUE;
}

extern "C" int WINAPI Locdrv32Wep(int) {
    return 1;
}
