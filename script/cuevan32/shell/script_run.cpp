// RunScript, PumpMessages and CleanUpScriptProcessor.
#include "script_run.h"

#include "control_panel.h"
#include "cuevan_ids.h"
#include "log_windows.h"
#include "processor_state.h"
#include "program_host.h"
#include "script_interpreter.h"
#include "terminal_link.h"

#include "kvtut32.h"

namespace cuevan {

int RunScript(HWND, const std::string& path) {
    ScriptProcessorState& p = processor();
    if (p.script_running) return 1; // one run at a time: Open is refused while one runs
    p.control = RunControl{};
    p.script_running = true;
    UpdatePanelButtons();
    int result = 1;
    {
        ScriptInterpreter interpreter(program_host(), p.control);
        result = interpreter.run_file(path);
    }
    p.script_running = false;
    UpdatePanelButtons();
    return result;
}

void EndRunForLostTerminal() {
    if (!processor().script_running) return;
    AppendToLogWindow(ScriptWindow::trace, LoadText(IDS_TERMINAL_GONE) + "\r\n");
    StopScript();
}

void DispatchProcessorMessage(MSG& message) {
    const ScriptProcessorState& p = processor();
    if (p.mdi_client != nullptr && TranslateMDISysAccel(p.mdi_client, &message)) return;
    if (p.frame != nullptr && p.accelerators != nullptr &&
        TranslateAcceleratorA(p.frame, p.accelerators, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void PumpMessages() {
    MSG message{};
    // No yield: the line reader pumps between every two lines, and a script that does not
    // wait must not be slowed to the idle pace; the waits sleep on their own.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (message.message == WM_QUIT) {
            HWND frame = processor().frame;
            if (frame != nullptr && IsWindow(frame)) {
                PostMessageA(frame, WM_SCRIPT_QUIT, 0, 0);
            } else {
                // The frame is gone already: the quit must still reach the main loop.
                StopScript();
                PostQuitMessage(int(message.wParam));
            }
            return;
        }
        DispatchProcessorMessage(message);
    }
}

int CleanUpScriptProcessor() {
    ScriptProcessorState& p = processor();
    if (p.cleaned_up) return 1;
    p.cleaned_up = true;
    // Stops the advise links while the session is open, then ends the conversation; the
    // terminal learns from the disconnect that the script has ended.
    if (p.link != nullptr) p.link->disconnect();
    StopScript();
    if (p.panel != nullptr && IsWindow(p.panel)) DestroyWindow(p.panel);
    p.panel = nullptr;
    DestroyLogWindows();
    if (p.mdi_client != nullptr && IsWindow(p.mdi_client)) DestroyWindow(p.mdi_client);
    p.mdi_client = nullptr;
    if (p.resources != nullptr && p.resources != p.instance) {
        FreeResourcesKVT(p.instance, p.resources);
        // A script still unwinding may show one more box: its texts come from the program.
        p.resources = p.instance;
    }
    return 0;
}

} // namespace cuevan
