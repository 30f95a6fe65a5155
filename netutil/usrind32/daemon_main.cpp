// USRIND32's start: resources, Winsock, one copy at a time, the window, the finger service
// on its socket messages, and the message loop through the accelerators.
#include "daemon_window.h"
#include "finger_answer.h"
#include "program_resources.h"
#include "usrind32_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/resource.h"

// Fills the shared DaemonState first, because the caption lookup and the window's creation read
// the instance and resources from it. Every early exit returns 0, just as a normal end does. Once
// window and listener exist, the work happens in MainWndProc, which the loop feeds with input,
// timer ticks and socket events until WM_QUIT.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    fingerd::DaemonState& state = fingerd::daemon();
    state.instance = instance;
    state.resources = GetResourcesKVT("UIDTXT32.DLL", instance);
    state.caption = fingerd::caption_text();
    state.ctl3d = LoadCtl3dv2DLL() == 1;
    auto release = [&state] {
        WSACleanup();
        FreeResourcesKVT(state.instance, state.resources);
        if (state.ctl3d) UnloadCtl3dv2DLL();
    };
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "The TCP/IP Transport is not loaded.\nExiting the application.",
                    state.caption.c_str(), MB_OK | MB_ICONSTOP);
        FreeResourcesKVT(instance, state.resources);
        return 0;
    }
    // One copy at a time: a second one brings the first forward.
    if (HWND running = FindWindowA(nullptr, state.caption.c_str())) {
        BringWindowToTop(running);
        SetForegroundWindow(running);
        release();
        return 0;
    }
    // Must come after the search by caption, which would otherwise find this copy's own window and
    // end the program.
    HWND window = fingerd::create_main_window(instance, show);
    if (!window) {
        release();
        return 0;
    }
    state.listener = fingerd::open_listener(window);
    if (state.listener.failed) {
        char text[128];
        // Winsock codes lie above 10000, so the number shown is negative: 10048, address in use,
        // appears as -48.
        wsprintfA(text, "%s%d", state.listener.failed, 10000 - state.listener.error);
        MessageBoxA(window, text, state.caption.c_str(), MB_OK | MB_ICONSTOP);
        DestroyWindow(window);
        release();
        return 0;
    }
    SetTimer(window, fingerd::answer_timer, 1000, nullptr);
    HACCEL accelerators =
        netutil::load_accelerators(state.resources, instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Keys arrive addressed to the editor, which has the focus, so the main window is named
        // here as receiver of the commands. A translated key must not be dispatched as well.
        if (accelerators && TranslateAcceleratorA(window, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(window, fingerd::answer_timer);
    release();
    return 0;
}
