// Binding the tab library's functions.
#include "tab_library.h"

#include <type_traits>

namespace regwiz {

// Loads TABBAR32.DLL and looks up its five functions by name, all or nothing: one missing name
// frees the library and clears every member, so after load() a loaded library has all its pointers
// set.
bool TabLibrary::load() {
    module = LoadLibraryA("TABBAR32.DLL");
    if (!module) return false;
    auto find = [this](auto& f, const char* name) {
        f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(GetProcAddress(module, name));
        return f != nullptr;
    };
    if (find(create, "CreateTabCtrl") && find(destroy, "DestroyTabCtrl") &&
        find(size, "SizeTabCtrl") && find(append, "AppendTab") && find(activate, "ActivateTab"))
        return true;
    free();
    return false;
}

void TabLibrary::free() {
    if (module) FreeLibrary(module);
    *this = {};
}

} // namespace regwiz
