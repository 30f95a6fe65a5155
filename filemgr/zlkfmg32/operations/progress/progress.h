// The conventions every long file operation shares: one program-wide cancel flag, one
// modeless progress window that sees dialog messages first, the busy state while the
// operation runs, and draining the message queue from the engines' callbacks.
#pragma once

#include "operation_host.h"

#include "win/user.h"

namespace zlkfmg32 {

bool cancel_requested();
void set_cancel(bool cancelled);

// How a progress window's Cancel button behaves. Every one of them asks the running operation
// to stop. Those whose file system can be interrupted also abort it (when *abort_fs is set at
// the press) and disable the button so that the request is made once.
struct ProgressCancel {
    bool information_icon = false;
    HGLOBAL const* abort_fs = nullptr;
};

// The dialog procedure body of a progress window with a Cancel button.
INT_PTR progress_cancel_procedure(HWND dialog, UINT message, WPARAM wparam,
                                  const ProgressCancel& cancel);

// Hands every waiting message first to the progress window's dialog navigation and dispatches
// the rest; returns when the queue is empty.
void drain_queue();

// While it lives the busy state is 3: an operation that reads a pane again after its engine
// ran stays busy until the pane shows what it left, so that no click falls between the two.
class BusyRun {
  public:
    BusyRun();
    ~BusyRun();
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;
};

// While it lives: the dialog is the progress window and the busy state is 3. It destroys the
// dialog, clears the progress window and sets the busy state back to 1 at its end.
class ProgressRun {
  public:
    explicit ProgressRun(HWND dialog, bool destroy_at_end = true);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;
    HWND dialog() const { return dialog_; }

  private:
    HWND dialog_;
    bool destroy_;
};

// Creates a modeless dialog of the operations' resources with the given procedure.
HWND create_progress_dialog(const char* template_name, DLGPROC procedure, LPARAM parameter = 0);

// A modal dialog over the main window with the progress window disabled meanwhile.
INT_PTR ask_modal(const char* template_name, DLGPROC procedure, LPARAM parameter);
// For a question's WM_INITDIALOG: the question goes just below the progress window (above it
// when the screen has no room below), so that it covers nothing the run shows.
void place_clear_of_progress(HWND dialog);

} // namespace zlkfmg32
