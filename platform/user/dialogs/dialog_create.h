// Making a dialog from a template and running a modal one: shared by the dialog functions
// and the message box, which builds its template in memory.
#pragma once

#include "dialog_hooks.h"
#include "win/user.h"

#include <span>
#include <string>

namespace kvt::user::dialogs {

struct DialogRequest {
    HINSTANCE instance = nullptr;
    std::span<const BYTE> template_bytes;
    HWND parent = nullptr;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    std::string template_name;
    // Set by the message box: what the testing hook is told besides the dialog's own fields.
    const DialogShown* message_box = nullptr;
};

// A modeless dialog: created, initialised, shown when its template says WS_VISIBLE.
HWND create_modeless_dialog(const DialogRequest& request);
// A modal dialog: its owner is disabled while it runs; returns the EndDialog result, or -1
// when the dialog could not be made.
INT_PTR run_modal_dialog(const DialogRequest& request);

} // namespace kvt::user::dialogs
