// Dialogs and form views from dialog templates (a resource of the program or a template in
// memory), with data exchange between their controls and the object's members: modal dialogs
// ended by OK (when the exchange succeeds) or Cancel, modeless dialogs whose keys the loop
// passes on, and form views that fill a frame or MDI child.
#pragma once

#include "afx/window.h"

#include <string>

namespace afx {

// Moves values between controls and members, in the direction saving() says. A value that
// does not pass its check on saving is reported in a message box, the control takes the
// focus and the exchange stops (failed()).
class DataExchange {
  public:
    DataExchange(HWND dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    // Text of an edit or static; max_chars 0: no limit, else the edit takes no more.
    void text(int id, std::string& value, size_t max_chars = 0);
    // A whole number in [min, max].
    void number(int id, int& value, int min, int max);
    void check(int id, bool& value);
    // Which of a group of radio buttons (ids first_id, first_id + 1, ...) is on; -1 none.
    void radio(int first_id, int count, int& index);

  private:
    void fail(int id, const std::string& message);

    HWND dialog_;
    bool saving_;
    bool failed_ = false;
};

class Dialog : public Window {
  public:
    explicit Dialog(UINT template_id, HWND parent = nullptr)
        : template_id_(template_id), parent_(parent) {}
    explicit Dialog(const DLGTEMPLATE* in_memory, HWND parent = nullptr)
        : template_(in_memory), parent_(parent) {}

    // Runs the dialog until it ends: its result (IDOK, IDCANCEL or end_dialog's), -1 when the
    // template could not be made into a dialog.
    INT_PTR do_modal();
    // Shows it without waiting; the application's loop gives it its keys.
    bool create_modeless(HWND parent = nullptr);
    void end_dialog(INT_PTR result);
    bool update_data(bool saving);
    HWND item(int id) const { return GetDlgItem(hwnd(), id); }
    bool is_modal() const { return modal_; }

  protected:
    // Default: the controls take the members' values; true gives the focus to the first.
    virtual bool on_init_dialog();
    // Default: the members take the controls' values, and the dialog ends when they pass.
    virtual void on_ok();
    virtual void on_cancel();
    virtual void do_data_exchange(DataExchange&) {}

    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    LRESULT default_proc(UINT, WPARAM, LPARAM) override { return FALSE; }
    void post_nc_destroy() override;

  private:
    static INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    friend class FormView;

    UINT template_id_ = 0;
    const DLGTEMPLATE* template_ = nullptr;
    HWND parent_;
    bool modal_ = false;
    HWND modeless_ = nullptr; // kept for the loop's list, which outlives the tie
};

// A child window made from a dialog template with the WS_CHILD style, that fills its frame
// and hears the frame's commands first.
class FormView : public Dialog {
  public:
    using Dialog::Dialog;
    bool create(HWND parent, UINT id = 0xE900);
    // Once made: the controls take the members' values.
    virtual void on_initial_update() { update_data(false); }

  protected:
    bool on_init_dialog() override { return false; }
    void on_ok() override {}
    void on_cancel() override {}
};

} // namespace afx
