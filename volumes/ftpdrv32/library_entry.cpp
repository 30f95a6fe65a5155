// The driver's entry: its module handle, its optional language library "FTDTXT32.DLL", the
// settings it reads once, and the window classes its protocol window and file-type question
// are made in.
#include "win/kernel.h"
#include "win/user.h"

#include "control/code_sets.h"
#include "control/driver_state.h"

#include "driver_library_entry.h"

namespace ftpdrv {
namespace {

constinit volumes::DriverLibraryEntry library("FTDTXT32.DLL");

constexpr char kProtocolWindowClass[] = "FTP_ProtocolWindow";
constexpr char kFileTypeDialogClass[] = "FTP_FileTypeDialog";

// Both are dialogs of the dialog manager: their templates name the class, the dialog procedure
// comes with the creation. They belong to the module the templates are read from (the language
// library when there is one), where a dialog looks its class up. The protocol window's two extra words are the widest line and the
// connection; the question's one is its record.
void register_window_classes(HINSTANCE instance) {
    WNDCLASSA protocol{};
    protocol.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    protocol.lpfnWndProc = DefDlgProcA;
    protocol.cbWndExtra = DLGWINDOWEXTRA + 2 * int(sizeof(LONG_PTR));
    protocol.hInstance = instance;
    protocol.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    protocol.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    protocol.lpszClassName = kProtocolWindowClass;
    WNDCLASSA existing{};
    if (!GetClassInfoA(instance, kProtocolWindowClass, &existing)) RegisterClassA(&protocol);
    WNDCLASSA file_type = protocol;
    file_type.style = CS_HREDRAW | CS_VREDRAW;
    file_type.cbWndExtra = DLGWINDOWEXTRA + int(sizeof(LONG_PTR));
    file_type.lpszClassName = kFileTypeDialogClass;
    if (!GetClassInfoA(instance, kFileTypeDialogClass, &existing)) RegisterClassA(&file_type);
}

void unregister_window_classes(HINSTANCE instance) {
    UnregisterClassA(kProtocolWindowClass, instance);
    UnregisterClassA(kFileTypeDialogClass, instance);
}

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
        ftpdrv::register_window_classes(HINSTANCE(library.resources()));
    } else if (reason == DLL_PROCESS_DETACH && library.detach([&library] {
                   ftpdrv::code_sets().unload();
                   ftpdrv::unregister_window_classes(HINSTANCE(library.resources()));
               })) {
        ftpdrv::driver_state().resources = nullptr;
    }
    return TRUE;
}

extern "C" int WINAPI Ftpdrv32Wep(int) {
    return 1;
}
