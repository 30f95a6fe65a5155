// ECHOPR32's start: resources, Winsock, the ping method, the dialog window and the command
// line, then the message loop through the accelerators and the dialog manager.
#include "ping_program.h"

#include "kvtut32.h"
#include "win/kernel.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    ping::PingState& s = ping::state();
    s.instance = instance;
    s.resources = GetResourcesKVT("ECHTXT32.DLL", instance);
    s.ctl3d = LoadCtl3dv2DLL() == 1;
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "The TCP/IP Transport is not loaded.", "Ping",
                    MB_OK | MB_ICONEXCLAMATION);
        FreeResourcesKVT(instance, s.resources);
        return 0;
    }
    ping::choose_method();
    if (ping::create_ping_window(instance, show)) {
        ping::apply_command_line(command_line);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (ping::translate_ping_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    ping::stop_worker();
    FreeResourcesAndWinsockKVT(instance, s.resources);
    if (s.ctl3d) UnloadCtl3dv2DLL();
    return 0;
}
