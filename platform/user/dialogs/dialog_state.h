// What the dialog manager keeps for each dialog beside its window: font and base units, the
// default push button, the control that had the focus, and a modal dialog's end. Also the
// helpers the dialog files share.
#pragma once

#include "win/user.h"

#include <memory>
#include <string>

namespace kvt::user::dialogs {

struct DialogState {
    HWND hwnd = nullptr;
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    bool owns_font = false;
    SIZE base_units{}; // average character width and height in pixels
    UINT default_id = 0;
    bool has_default_id = false;
    HWND saved_focus = nullptr;
    bool modal = false;
    bool visible_at_start = false; // the template's WS_VISIBLE
    HWND disabled_owner = nullptr; // the owner a modal loop disabled and must enable again
    bool ended = false;
    INT_PTR result = 0;
    std::string template_name; // "#101" for an integer id, empty for a template in memory
};

using DialogStatePtr = std::shared_ptr<DialogState>;

// The state of a dialog made by the dialog manager; null for any other window.
DialogStatePtr dialog_state(HWND hwnd);
DialogStatePtr make_dialog_state(HWND hwnd);
void forget_dialog_state(HWND hwnd);

// Base units of a font: the average width of "A".."Z" "a".."z" and the height.
SIZE font_base_units(HFONT font);
SIZE system_base_units();

// A brush of a system colour, made once and kept for the process.
HBRUSH system_colour_brush(int index);

// The value of WM_GETDLGCODE for a control.
UINT dialog_code(HWND control, const MSG* msg = nullptr);
// The button kind (BS_* & 0x0F) of a "Button" control; -1 for any other window.
int button_kind(HWND control);

// Moves the focus to a control as the keyboard does: a control with DLGC_HASSETSEL gets its
// text selected, and a push button becomes the default one while it has the focus.
void focus_control(HWND dialog, HWND control);

// The first WS_TABSTOP control, for WM_INITDIALOG and for focus that has nowhere to return.
HWND first_tab_item(HWND dialog);

} // namespace kvt::user::dialogs
