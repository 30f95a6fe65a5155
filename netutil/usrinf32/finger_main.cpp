// USRINF32's start: resources, Winsock, the main window and the command line, then the
// message loop through the accelerators and the form.
#include "finger_client.h"

#include "kvtut32.h"
#include "win/kernel.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    finger::ClientState& state = finger::client();
    state.resources = GetResourcesKVT("UIFTXT32.DLL", instance);
    state.ctl3d = LoadCtl3dv2DLL() == 1;
    // Winsock has to be up before the command line can start a look-up; when it fails, only the
    // resources are released.
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "The TCP/IP Transport is not loaded.\nExiting the application.",
                    "Finger", MB_OK | MB_ICONSTOP);
        FreeResourcesKVT(instance, state.resources);
        return 0;
    }
    if (!finger::create_main_window(instance, show)) {
        FreeResourcesAndWinsockKVT(instance, state.resources);
        return 0;
    }
    // A look-up started here reports back through a message posted to the window, so its answer is
    // handled once the loop below runs.
    finger::apply_command_line(command_line);
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for > 0 ends the loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (finger::translate_client_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    FreeResourcesAndWinsockKVT(instance, state.resources);
    if (state.ctl3d) UnloadCtl3dv2DLL();
    return 0;
}
