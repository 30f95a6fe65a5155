// The cancel flag, the progress window and the message draining of running operations.
#include "progress.h"

#include <algorithm>

#include "../operation_ids.h"

#include "volsw32.h"
#include "win/user.h"

namespace zlkfmg32 {

namespace {
bool g_cancel = false;
// Borrowed, not owned: ProgressRun sets and clears it. Its users test IsWindow first, since the
// dialog can be destroyed while it is still registered here.
HWND g_progress = nullptr;
} // namespace

// The host is built on the first call, so it exists however early the shell fills it in. Callers
// share the one object and must test each function for emptiness before calling it.
OperationHost& operation_host() {
    static OperationHost host;
    return host;
}

bool cancel_requested() {
    return g_cancel;
}
void set_cancel(bool cancelled) {
    g_cancel = cancelled;
}
INT_PTR progress_cancel_procedure(HWND dialog, UINT message, WPARAM wparam,
                                  const ProgressCancel& cancel) {
    switch (message) {
    case WM_INITDIALOG:
        if (cancel.abort_fs) EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
        // The flag is program-wide, so a press left over from an earlier run would stop this one
        // at its first check. Creating the dialog is what clears it; ProgressRun does not.
        set_cancel(false);
        if (cancel.information_icon)
            SendDlgItemMessageA(dialog, IDC_OP_ICON, STM_SETICON,
                                WPARAM(LoadIconA(nullptr, IDI_INFORMATION)), 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            if (cancel.abort_fs) {
                EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
                // The handle is read through the pointer at the moment of the press, so the
                // operation may fill it in after the dialog was created.
                if (*cancel.abort_fs) Abort(*cancel.abort_fs);
            }
            // This only raises the flag. The run ends when its own code next asks
            // cancel_requested, and the dialog stays up until then.
            set_cancel(true);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void drain_queue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageA has already removed the quit message, so it is posted again for the
            // main loop. The return matters too: going on would fetch the same message for ever.
            PostQuitMessage(int(msg.wParam));
            return;
        }
        // IsDialogMessageA translates and dispatches what it accepts, so falling through would
        // process that message twice.
        if (g_progress && IsWindow(g_progress) && IsDialogMessageA(g_progress, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

BusyRun::BusyRun() {
    if (auto& host = operation_host(); host.set_busy_state) host.set_busy_state(3);
}

// The end sets 1 without looking at the earlier state, so a run nested inside another already
// reports idle when the inner one ends.
BusyRun::~BusyRun() {
    if (auto& host = operation_host(); host.set_busy_state) host.set_busy_state(1);
}

ProgressRun::ProgressRun(HWND dialog, bool destroy_at_end)
    : dialog_(dialog), destroy_(destroy_at_end) {
    g_progress = dialog;
    auto& host = operation_host();
    if (host.set_progress_window) host.set_progress_window(dialog);
    if (host.set_busy_state) host.set_busy_state(3);
}

ProgressRun::~ProgressRun() {
    auto& host = operation_host();
    if (host.set_busy_state) host.set_busy_state(1);
    if (host.set_progress_window) host.set_progress_window(nullptr);
    // Unregistered before the window is destroyed, so nothing reached from the destruction still
    // takes it for the progress window.
    g_progress = nullptr;
    if (destroy_ && dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

HWND create_progress_dialog(const char* template_name, DLGPROC procedure, LPARAM parameter) {
    auto& host = operation_host();
    HWND dialog =
        CreateDialogParamA(host.resources, template_name, host.main_window, procedure, parameter);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

INT_PTR ask_modal(const char* template_name, DLGPROC procedure, LPARAM parameter) {
    auto& host = operation_host();
    // DialogBoxParamA disables only its owner, the main window, so the progress window has to be
    // disabled by hand. The handle is kept in a local so that the same window is enabled again
    // afterwards.
    HWND progress = g_progress && IsWindow(g_progress) ? g_progress : nullptr;
    if (progress) EnableWindow(progress, FALSE);
    INT_PTR answer =
        DialogBoxParamA(host.resources, template_name, host.main_window, procedure, parameter);
    if (progress) EnableWindow(progress, TRUE);
    return answer;
}

void place_clear_of_progress(HWND dialog) {
    if (!g_progress || !IsWindow(g_progress) || !dialog) return;
    RECT box{}, own{};
    GetWindowRect(g_progress, &box);
    GetWindowRect(dialog, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    constexpr int gap = 4;
    // With a progress window from 500 to 700, a question 200 high and a screen of 768, the top
    // would be 704 and the bottom 904; it goes to 500 - 4 - 200 = 296 instead.
    int top = box.bottom + gap;
    if (top + height > GetSystemMetrics(SM_CYSCREEN))
        top = std::max(0, int(box.top) - gap - height);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a
    // dialog wider than the screen starts at 0.
    const int left =
        std::clamp(int(box.left), 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace zlkfmg32
