// The one shape of the panel's setup dialogs. A form says what its dialog does when it opens,
// on a command from one of its controls and on OK, and keeps what it needs meanwhile; the
// dialog around it is the same for all: centred over the panel's frame, with a Help button
// that asks the frame for the help contents.
#pragma once

#include "afx/dialog.h"

namespace lpdpanel {

class SetupDialog;

class SetupForm {
  public:
    virtual ~SetupForm() = default;
    // Fills the controls; true gives the focus to the first.
    virtual bool open() = 0;
    // True when the form has handled the command.
    virtual bool command(WORD id, WORD code) { return false; }
    // OK: stores the settings and ends the dialog, or keeps it open.
    virtual void store() = 0;

  protected:
    HWND hwnd() const;
    HWND item(int id) const;
    void end_dialog(INT_PTR result);

  private:
    friend class SetupDialog;
    afx::Dialog* dialog_ = nullptr;
};

// Runs the form's dialog, made from the template, modally: how it ended.
INT_PTR run_setup_form(UINT template_id, HWND parent, SetupForm& form);

} // namespace lpdpanel
