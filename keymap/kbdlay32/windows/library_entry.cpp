// The library's entry: the first attach of a process starts the mapper (resource module, window
// classes, cursors, help file), the last detach ends it through WEP.
#include "mapper_state.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <cstring>

// The window procedures of the classes the library registers.
extern "C" {
LRESULT WINAPI WsKeyProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsKeyClientProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsKeyPadProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsKeyPadClientProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsFnListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsCSProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsC0CSProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsLeftCSProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI WsRightCSProc(HWND, UINT, WPARAM, LPARAM);
}

namespace kbdlay32 {
namespace {

// One row per window class. Registration and unregistration both walk the same table, so a class
// added here is covered by both.
struct MapperClass {
    const char* name;
    WNDPROC procedure;
    UINT style;
};

// Without CS_DBLCLKS a window gets no double-click messages, which is the case for the codepage
// class alone. The fnlist class also repaints its whole client area whenever its width or height
// changes.
constexpr MapperClass mapper_classes[] = {
    {keyboard_class, WsKeyProc, CS_DBLCLKS},
    {keyboard_client_class, WsKeyClientProc, CS_DBLCLKS},
    {keypad_class, WsKeyPadProc, CS_DBLCLKS},
    {keypad_client_class, WsKeyPadClientProc, CS_DBLCLKS},
    {fnlist_class, WsFnListProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {codepage_class, WsCSProc, 0},
    {c0cs_class, WsC0CSProc, CS_DBLCLKS},
    {leftcs_class, WsLeftCSProc, CS_DBLCLKS},
    {rightcs_class, WsRightCSProc, CS_DBLCLKS},
};

// Stops at the first class that fails and leaves the earlier ones registered; the caller has to
// undo them.
bool RegisterMapperClasses(HINSTANCE instance, HCURSOR arrow) {
    for (const auto& entry : mapper_classes) {
        WNDCLASSA cls{};
        cls.style = entry.style;
        cls.lpfnWndProc = entry.procedure;
        cls.cbWndExtra = 4;
        cls.hInstance = instance;
        cls.hCursor = arrow;
        // Windows takes a system colour index plus one in place of a brush, so that index 0 is not
        // mistaken for no brush.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        cls.lpszClassName = entry.name;
        if (!RegisterClassA(&cls)) return false;
    }
    return true;
}

// Also runs after a partial registration: for a class that was never registered the call simply
// fails, and the result is ignored.
void UnregisterMapperClasses(HINSTANCE instance) {
    for (const auto& entry : mapper_classes) UnregisterClassA(entry.name, instance);
}

} // namespace

// Only a failed class registration makes the start fail. Missing resources, cursors or help path
// each have a fallback.
bool StartMapperLibrary(HINSTANCE instance) {
    MapperState& state = mapper_state();
    state.instance = instance;
    state.resources = GetResourcesKVT("KBDTXT32.DLL", instance);
    // From here on, resources equal to instance means that no separate module was loaded, and both
    // places that free it test for that.
    if (!state.resources) state.resources = instance;
    state.slots.fill(nullptr);
    state.slot_pointers.fill(nullptr);
    state.arrow_cursor = LoadCursorA(nullptr, IDC_ARROW);
    if (!RegisterMapperClasses(instance, state.arrow_cursor)) {
        UnregisterMapperClasses(instance);
        if (state.resources != instance) FreeResourcesKVT(instance, state.resources);
        state.resources = instance;
        return false;
    }
    // The two named cursors come from the resource module, so it has to be settled first. Each
    // falls back to a cursor that needs no resource.
    state.stop_cursor = LoadCursorA(state.resources, "QVStopCursor");
    if (!state.stop_cursor) state.stop_cursor = LoadCursorA(nullptr, IDC_NO);
    state.copy_cursor = LoadCursorA(state.resources, "QVCopyCursor");
    if (!state.copy_cursor) state.copy_cursor = state.arrow_cursor;
    state.wait_cursor = LoadCursorA(nullptr, IDC_WAIT);
    state.help_path.fill(0);
    static constexpr char help_file[] = "trmvue32.hlp";
    // When no path is found, the bare file name is stored instead; sizeof counts its terminating
    // null, so 13 bytes are copied.
    if (!GetHelpPathKVT(help_file, state.help_path.data(), int(state.help_path.size())))
        std::memcpy(state.help_path.data(), help_file, sizeof help_file);
    return true;
}

void EndMapperLibrary() {
    MapperState& state = mapper_state();
    FreeSlots();
    DeleteMapperFonts();
    UnregisterMapperClasses(state.instance);
    // The module is freed only if it is a separate one. Resetting resources to instance afterwards
    // keeps a second call from freeing it twice.
    if (state.resources && state.resources != state.instance)
        FreeResourcesKVT(state.instance, state.resources);
    state.resources = state.instance;
}

} // namespace kbdlay32

using kbdlay32::mapper_state;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    auto& state = mapper_state();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // A failed start puts the count back to 0, so the detach that Windows sends after a
        // refused load finds nothing to end.
        if (++state.attach_count == 1 && !kbdlay32::StartMapperLibrary(instance)) {
            state.attach_count = 0;
            return FALSE;
        }
        return TRUE;
    // reserved is null when the library is unloaded by FreeLibrary and non-null when the process
    // is ending.
    case DLL_PROCESS_DETACH:
        // The library's own ending, never the symbol WEP: several libraries export one. At
        // process exit the windows, fonts and memory go with the process; freeing them then
        // would reach into the layer's state while it is torn down.
        if (state.attach_count > 0 && --state.attach_count == 0 && !reserved)
            kbdlay32::EndMapperLibrary();
        return TRUE;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
        return TRUE;
    default:
        return FALSE;
    }
}

// Ends the mapper whatever attach_count says and leaves the count as it is.
extern "C" KBDLAY32_API int WINAPI WEP(int) {
    kbdlay32::EndMapperLibrary();
    return 1;
}
