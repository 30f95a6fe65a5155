// RMTSHL32's start: resources, Winsock, the main window, then the message loop through the
// editing accelerators and the form.
#include "rsh_client.h"

#include "kvtut32.h"
#include "win/kernel.h"

// Starts what the window depends on, runs the message loop, and undoes the start in turn. The
// resources come first because the window's menu and dialogs are loaded from them, and without
// Winsock no window is made.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    rsh::ClientState& state = rsh::client();
    state.resources = GetResourcesKVT("RMSTXT32.DLL", instance);
    state.ctl3d = LoadCtl3dv2DLL() == 1;
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "The TCP/IP Transport is not loaded.\nExiting the application.",
                    "Remote Shell", MB_OK | MB_ICONSTOP);
        FreeResourcesKVT(instance, state.resources);
        return 0;
    }
    if (rsh::create_main_window(instance, show)) {
        MSG msg;
        // WM_QUIT gives 0 and an error gives -1; both end the loop.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (rsh::translate_client_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    FreeResourcesAndWinsockKVT(instance, state.resources);
    if (state.ctl3d) UnloadCtl3dv2DLL();
    return 0;
}
