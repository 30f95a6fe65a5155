// The dialog every setup form runs in.
#include "setup_form.h"

#include "afx/command_ids.h"
#include "lpdpanel_ids.h"
#include "panel_texts.h"
#include "panel_window.h"

namespace lpdpanel {

// Wraps a form in a modal dialog and passes initialisation, commands and OK on to it. The
// constructor gives the form a pointer back to the dialog and the destructor clears it, so hwnd,
// item and end_dialog may be used only while run_setup_form is running.
class SetupDialog : public afx::Dialog {
  public:
    SetupDialog(UINT template_id, HWND parent, SetupForm& form)
        : afx::Dialog(template_id, parent), form_(form) {
        form_.dialog_ = this;
    }
    ~SetupDialog() override { form_.dialog_ = nullptr; }

  protected:
    bool on_init_dialog() override {
        centre_over_frame(hwnd());
        return form_.open();
    }
    void on_ok() override { form_.store(); }
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override {
        // The form is asked first, and a command it claims goes no further: claiming IDOK would
        // keep the base class from seeing it.
        if (message == WM_COMMAND && form_.command(LOWORD(wparam), HIWORD(wparam))) return TRUE;
        if (message == WM_COMMAND && LOWORD(wparam) == IDC_HELP_BUTTON) {
            if (HWND frame = FindPanelWindow())
                SendMessageA(frame, WM_COMMAND, afx::ID_HELP_INDEX, 0);
            return TRUE;
        }
        return afx::Dialog::window_proc(message, wparam, lparam);
    }

  private:
    SetupForm& form_;
};

HWND SetupForm::hwnd() const {
    return dialog_->hwnd();
}

HWND SetupForm::item(int id) const {
    return dialog_->item(id);
}

void SetupForm::end_dialog(INT_PTR result) {
    dialog_->end_dialog(result);
}

INT_PTR run_setup_form(UINT template_id, HWND parent, SetupForm& form) {
    SetupDialog dialog(template_id, parent, form);
    return dialog.do_modal();
}

} // namespace lpdpanel
