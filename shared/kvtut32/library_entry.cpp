// The library's entry: attach and detach in each process, WEP, and the per-process state.
#include "kvtut32.h"
#include "library_state.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <cstring>

namespace kvtut32 {
namespace {

constinit LibraryState state;

// What the first attach in a process learns of the global file; a later change of that file is
// not seen by this process.
void detect_global_file() {
    if (!settings_file_exists(windows_directory_file(global_file_name))) return;
    state.global_file_present = true;
    std::array<char, 256> value{};
    int length = GetGlobalIniStringKVT(paths_section, "KVT_INI", "", value.data(), value.size());
    if (length >= 2) {
        state.kvt_ini = value;
        state.has_kvt_ini = true;
    }
}

} // namespace

LibraryState& library_state() {
    return state;
}

} // namespace kvtut32

using kvtut32::library_state;

namespace {
// Several libraries export a WEP; the detach calls this library's own, never the symbol.
int end_library() {
    auto& state = library_state();
    state.has_kvt_ini = false;
    state.kvt_ini.fill(0);
    return 1;
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    auto& state = library_state();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (++state.attach_count == 1) {
            // A library that stayed mapped since its last detach starts over all the same.
            state = kvtut32::LibraryState{};
            state.attach_count = 1;
            state.own_module = instance;
            kvtut32::detect_global_file();
            // The library's texts and logos come from its language library when there is one.
            state.resource_module = GetResourcesKVT("utlres32.dll", instance);
        }
        return TRUE;
    case DLL_PROCESS_DETACH:
        if (state.attach_count > 0 && --state.attach_count == 0) {
            // At process exit the language library goes with everything else; unloading it
            // here would only race the exit.
            if (!reserved) FreeResourcesKVT(instance, state.resource_module);
            state.resource_module = instance;
            end_library();
        }
        return TRUE;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
        return TRUE;
    default:
        return FALSE;
    }
}

extern "C" int WINAPI WEP(int) {
    return end_library();
}
