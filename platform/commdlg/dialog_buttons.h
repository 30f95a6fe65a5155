// The OK, Cancel and Help buttons that close every built-in common-dialog template. Each
// layout places them its own way; what they are, and that OK is the default and starts a
// group, is said here once.
#pragma once

#include "common_dialog.h"

namespace kvt::commdlg {

struct ButtonPlace {
    short x, y;
};

// Help is always in the template, hidden unless the caller asked for it.
TemplateBuilder& add_dialog_buttons(TemplateBuilder& t, ButtonPlace ok, ButtonPlace cancel,
                                    ButtonPlace help, short width, bool show_help);

} // namespace kvt::commdlg
