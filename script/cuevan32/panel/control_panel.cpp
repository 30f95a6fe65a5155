// The control panel's dialog procedure, its button states and its status line.
#include "control_panel.h"

#include "cuevan_ids.h"
#include "processor_state.h"

#include <string>

namespace cuevan {
namespace {

void enable(int id, bool on) {
    HWND button = GetDlgItem(processor().panel, id);
    if (button != nullptr && bool(IsWindowEnabled(button)) != on) EnableWindow(button, on);
}

bool enabled(HWND panel, int id) {
    HWND button = GetDlgItem(panel, id);
    return button != nullptr && IsWindowEnabled(button);
}

void on_init(HWND panel) {
    ScriptProcessorState& p = processor();
    p.panel = panel;
    RECT rect{};
    GetWindowRect(panel, &rect);
    p.panel_height = int(rect.bottom - rect.top) + 1;
    p.panel_width = int(rect.right - rect.left);
    p.panel_separator = GetDlgItem(panel, IDC_PANEL_SEPARATOR);
    SetDlgItemTextA(panel, IDC_PANEL_CANCEL, LoadText(IDS_CANCEL).c_str());
    SetDlgItemTextA(panel, IDC_PANEL_PAUSE, LoadText(IDS_PAUSE).c_str());
    SetDlgItemTextA(panel, IDC_PANEL_CONTINUE, LoadText(IDS_CONTINUE).c_str());
    SetDlgItemTextA(panel, IDC_PANEL_STEP, LoadText(IDS_STEP).c_str());
    SetPanelStatus(LoadText(IDS_IDLE));
    UpdatePanelButtons();
}

void on_command(HWND panel, int id) {
    RunControl& control = processor().control;
    switch (id) {
    case IDC_PANEL_CANCEL:
        StopScript();
        return;
    case IDC_PANEL_PAUSE:
        if (!enabled(panel, id)) return;
        control.paused = true;
        break;
    case IDC_PANEL_CONTINUE:
        if (!enabled(panel, id)) return;
        control.paused = false;
        control.step_mode = false;
        break;
    case IDC_PANEL_STEP:
        if (!enabled(panel, id)) return;
        // Only a press in step mode releases a line: the press that enters step mode lets
        // the line already read finish, and the next one waits for the next press.
        control.step_pressed = control.step_mode;
        control.step_mode = true;
        control.paused = false;
        break;
    default:
        return;
    }
    UpdatePanelButtons();
}

} // namespace

INT_PTR CALLBACK ButtonProc(HWND panel, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        on_init(panel);
        return FALSE; // the focus stays where it is: the panel is part of the frame
    case WM_COMMAND:
        on_command(panel, LOWORD(wparam));
        return TRUE;
    case WM_DESTROY:
        if (processor().panel == panel) processor().panel = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

void UpdatePanelButtons() {
    const ScriptProcessorState& p = processor();
    if (p.panel == nullptr) return;
    const bool running = p.script_running && !p.control.stop_requested;
    const bool held = p.control.paused || p.control.step_mode;
    enable(IDC_PANEL_PAUSE, running && !held);
    enable(IDC_PANEL_CONTINUE, running && held);
    enable(IDC_PANEL_STEP, running);
}

void SetPanelStatus(std::string_view text) {
    if (processor().panel != nullptr)
        SetDlgItemTextA(processor().panel, IDC_PANEL_STATUS, std::string(text).c_str());
}

void StopScript() {
    ScriptProcessorState& p = processor();
    p.control.paused = false;
    p.control.step_mode = false;
    p.control.stop_requested = true;
    if (p.panel != nullptr) {
        UpdatePanelButtons();
        SetPanelStatus(LoadText(IDS_IDLE));
    }
    // The script file itself is closed by the run as it unwinds: the line reader sees the
    // stop request before it reads another line.
}

} // namespace cuevan
