// The driver's entry: its module handle and its optional language library "LOCLG32.DLL",
// loaded at the first attach and released at the last.
#include "kvtut32.h"
#include "local_driver.h"

#include "win/resource.h"

namespace locdrv32 {
namespace {

struct LibraryState {
    int attach_count = 0;
    HMODULE module = nullptr;
    HMODULE resources = nullptr;
};

LibraryState library;

} // namespace

HMODULE own_module() {
    return library.module;
}
HMODULE resource_module() {
    return library.resources ? library.resources : library.module;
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
    auto& library = locdrv32::library;
    if (reason == DLL_PROCESS_ATTACH && library.attach_count++ == 0) {
        library.module = reinterpret_cast<HMODULE>(instance);
        library.resources = GetResourcesKVT("LOCLG32.DLL", library.module);
    } else if (reason == DLL_PROCESS_DETACH && library.attach_count > 0 &&
               --library.attach_count == 0) {
        FreeResourcesKVT(library.module, library.resources);
        library.resources = nullptr;
    }
    return TRUE;
}

extern "C" int WINAPI Locdrv32Wep(int) {
    return 1;
}
