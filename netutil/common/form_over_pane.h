// The window of the clients that show a form of fields over a read-only pane of output (the
// finger client's answer, the remote shell's lines): its making and its end, its layout, the
// pane with its stock fixed font and its input filter, and the keys the window and the form
// take first.
#pragma once

#include "form_client_state.h"
#include "main_window.h"

#include "win/user.h"

#include <algorithm>
#include <span>

namespace netutil {

// Puts the form across the top at its own height with its separator line (`separator_id`)
// along its bottom edge, and the pane in the rest of the client area.
void lay_out_form_over_pane(HWND window, HWND form, int separator_id, HWND pane);

struct PaneLook {
    const char* window_class;
    DWORD style; // beyond WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL
    int stock_font;
};

// Makes the pane, sets its font and subclasses it with `filter`, which passes on to `previous`.
HWND create_pane(HWND window, HINSTANCE instance, int id, const PaneLook& look, WNDPROC filter,
                 WNDPROC& previous);

// The pane of a client's window: its child id, its look and the filter it is subclassed with.
struct WindowPane {
    int id;
    PaneLook look;
    WNDPROC filter;
};

// Makes the client's main window of `kind` (its WM_CREATE makes the form) and the pane in it:
// the pane's handle in `pane`, its own procedure in `previous`. Null when the window cannot be
// made.
HWND create_window_over_pane(FormClientState& state, HINSTANCE instance, const MainWindowKind& kind,
                             const char* caption, const WindowPane& pane_of_window, HWND& pane,
                             WNDPROC& previous);

// The end of such a window (the last step of its WM_DESTROY): what runs is told to stop, the
// window and its pane are forgotten, and the window's place is kept.
void end_window_over_pane(FormClientState& state, HWND window, const MainWindowKind& kind,
                          HWND& pane);

// The pane only scrolls: keys other than the navigation ones, key releases, characters and
// double-clicks go no further than its filter.
bool pane_swallows(UINT msg, WPARAM wparam);
// The rest of a pane's filter: what the pane swallows ends here, the rest goes to `previous`.
LRESULT pass_pane_message(WNDPROC previous, HWND pane, UINT msg, WPARAM wparam, LPARAM lparam);

// A new form has nothing to run yet and nothing running: its OK and Cancel start disabled.
void disable_form_buttons(HWND form);

// What a client's form does with the commands of its buttons and fields.
struct FormCommands {
    void (*run)();    // OK
    void (*cancel)(); // Cancel
    std::span<const int> fields;
    // A field's notification, after a field that takes the focus is remembered.
    void (*field_changed)(HWND form, int field, int code);
};

// The form's dialog procedure as the clients share it: its buttons start disabled, OK and
// Cancel run and stop the client's work, and the field that takes the focus last is kept in
// `last_field`. FALSE for what the form leaves to the dialog manager.
INT_PTR form_dialog_step(HWND form, UINT msg, WPARAM wparam, HWND& last_field,
                         const FormCommands& commands);

// The window's accelerators first, then the form's dialog keys; true when one of them took it.
bool translate_form_message(HWND window, HACCEL accelerators, HWND form, MSG& msg);

} // namespace netutil
