// The built-in templates' closing row of buttons.
#include "dialog_buttons.h"

namespace kvt::commdlg {

// Appends the buttons in the order OK, Cancel, Help, all with the caller's one width and a height
// of 14 dialog units, and hands the builder back so that a layout can chain further items.
TemplateBuilder& add_dialog_buttons(TemplateBuilder& t, ButtonPlace ok, ButtonPlace cancel,
                                    ButtonPlace help, short width, bool show_help) {
    constexpr short height = 14;
    return t
        .item(ItemClass::button, IDOK, "OK", ok.x, ok.y, width, height,
              BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP)
        .item(ItemClass::button, IDCANCEL, "Cancel", cancel.x, cancel.y, width, height,
              BS_PUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, pshHelp, "&Help", help.x, help.y, width, height,
              BS_PUSHBUTTON | WS_TABSTOP, !show_help);
}

} // namespace kvt::commdlg
