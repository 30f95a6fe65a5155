// The 3-D controls library loaded at run time, use-counted per process, and the forwarders the
// programs call; while it is not loaded they do nothing.
#include "kvtut32.h"

#include "win/kernel.h"

namespace {

constexpr const char* ctl3d_library = "ctl3d32.dll";

struct Ctl3dTable {
    int references = 0;
    HMODULE module = nullptr;
    BOOL(WINAPI* subclass_dialog)(HWND, DWORD) = nullptr;
    BOOL(WINAPI* color_change)() = nullptr;
    BOOL(WINAPI* subclass_control)(HWND) = nullptr;
    BOOL(WINAPI* auto_subclass)(HINSTANCE) = nullptr;
    BOOL(WINAPI* register_app)(HINSTANCE) = nullptr;
    BOOL(WINAPI* unregister_app)(HINSTANCE) = nullptr;
};

// Per process and unlocked, like the programs' start-up and exit that use it.
constinit Ctl3dTable table;

// Bound by name: the library's ordinals are its own and say nothing about these entries.
template <typename Entry> bool bind(Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(table.module, name)));
    return entry != nullptr;
}

} // namespace

extern "C" int WINAPI LoadCtl3dv2DLL(void) {
    if (KVTOnWin95()) return 0;
    if (table.references > 0) {
        ++table.references;
        return 1;
    }
    table.module = LoadLibrary(ctl3d_library);
    if (!table.module) return 0;
    bool complete = bind(table.subclass_dialog, "Ctl3dSubclassDlgEx") &&
                    bind(table.color_change, "Ctl3dColorChange") &&
                    bind(table.subclass_control, "Ctl3dSubclassCtl") &&
                    bind(table.auto_subclass, "Ctl3dAutoSubclass") &&
                    bind(table.register_app, "Ctl3dRegister") &&
                    bind(table.unregister_app, "Ctl3dUnregister");
    if (!complete) {
        FreeLibrary(table.module);
        table = Ctl3dTable{};
        return 0;
    }
    table.references = 1;
    return 1;
}

extern "C" void WINAPI UnloadCtl3dv2DLL(void) {
    if (table.references <= 0) return;
    if (--table.references > 0) return;
    FreeLibrary(table.module);
    table = Ctl3dTable{};
}

extern "C" BOOL WINAPI Ctl3d_SubclassDlgEx(HWND hDlg, DWORD dwFlags) {
    return table.subclass_dialog ? table.subclass_dialog(hDlg, dwFlags) : FALSE;
}

extern "C" BOOL WINAPI Ctl3d_ColorChange(void) {
    return table.color_change ? table.color_change() : FALSE;
}

extern "C" BOOL WINAPI Ctl3d_SubclassCtl(HWND hWnd) {
    return table.subclass_control ? table.subclass_control(hWnd) : FALSE;
}

extern "C" BOOL WINAPI Ctl3d_AutoSubclass(HINSTANCE hInstance) {
    return table.auto_subclass ? table.auto_subclass(hInstance) : FALSE;
}

extern "C" BOOL WINAPI Ctl3d_Register(HINSTANCE hInstance) {
    return table.register_app ? table.register_app(hInstance) : FALSE;
}

extern "C" BOOL WINAPI Ctl3d_Unregister(HINSTANCE hInstance) {
    return table.unregister_app ? table.unregister_app(hInstance) : FALSE;
}
