// The start-up steps of the panel, in their order.
#include "panel_start.h"

#include "kvtacc32.h"
#include "kvtut32.h"
#include "lpdcom32.h"
#include "main_frame.h"
#include "panel_texts.h"
#include "panel_window.h"

#include <array>

namespace lpdpanel {
namespace {

HMODULE language_library = nullptr;

// Servers whose panel is gone (a crashed panel's, still ending) would keep the port from the
// command processor this panel starts: they are stopped, and awaited for a bounded time.
void stop_leftover_servers() {
    for (int tries = 0; tries < 500; ++tries) {
        HWND server = FindWindowA(LPD_SERVER_CLASS, nullptr);
        HWND worker = FindWindowA(LPD_WORKER_CLASS, nullptr);
        if (!server && !worker) return;
        for (HWND window : {server, worker})
            if (window) PostMessageA(window, LPD_STOP, 1, 0);
        Sleep(10);
    }
}

} // namespace

bool start_panel(afx::App& app, int show_command, void (*frame_made)(HWND)) {
    HMODULE own = GetModuleHandleA(nullptr);
    language_library = GetResourcesKVT("LPDTXT32.DLL", own);
    afx::set_resource_handle(language_library);
    SetAccessContext("LPDAccessFile", "LPD.ACC");
    if (HWND running = FindPanelWindow()) {
        SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        end_panel();
        return false;
    }
    if (!settings_readable(nullptr)) {
        end_panel();
        return false;
    }
    // The panel may be the first program started on a fresh root; without a settings file no
    // queue it sets up would reach the server.
    if (!EnsureSettingsKVT()) show_settings_not_saved(nullptr);
    stop_leftover_servers();
    auto owned = std::make_unique<MainFrame>();
    MainFrame* frame = owned.get();
    app.set_main_frame(std::move(owned));
    if (!frame->create()) {
        app.set_main_frame(nullptr);
        end_panel();
        return false;
    }
    int state = GetProfileIntKVT(LPD_PANEL_SECTION, "WinState", 0, 0, 0);
    ShowWindow(frame->hwnd(), state == 1   ? SW_SHOWMINIMIZED
                              : state == 2 ? SW_SHOWMAXIMIZED
                                           : show_command);
    UpdateWindow(frame->hwnd());
    std::array<char, MAX_PATH> help{};
    // A help file not found is still asked for by its name, so that Help says it is missing.
    if (GetHelpPathKVT("LPDPANEL32.HLP", help.data(), int(help.size())) > 0)
        app.set_help_file(help.data());
    else
        app.set_help_file("LPDPANEL32.HLP");
    if (frame_made) frame_made(frame->hwnd());
    frame->open_windows();
    return true;
}

void end_panel() {
    if (language_library) FreeResourcesKVT(GetModuleHandleA(nullptr), language_library);
    language_library = nullptr;
    afx::set_resource_handle(nullptr);
}

} // namespace lpdpanel
