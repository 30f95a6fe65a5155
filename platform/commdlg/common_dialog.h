// What every common dialog shares: the extended error of the last call, choosing the template
// (built in, a named resource or a template in memory), running the dialog, and the hook that
// sees each message before the dialog does.
#pragma once

#include "win/commdlg.h"
#include "user/dialogs/template_builder.h"
#include "win/dlgs.h"

#include <string>
#include <string_view>

namespace kvt::commdlg {

// The built-in templates are made in memory.
using kvt::user::ItemClass;
using kvt::user::TemplateBuilder;

void set_extended_error(DWORD code);
DWORD extended_error();

// Where a dialog's template comes from.
struct TemplateChoice {
    bool from_resource = false; // *_ENABLETEMPLATE: lpTemplateName in instance
    bool from_memory = false;   // *_ENABLETEMPLATEHANDLE: instance is the template's handle
    HINSTANCE instance = nullptr;
    LPCSTR name = nullptr;
};

// A dialog's procedure: the common part calls the hook first and hands the rest on.
class CommonDialog {
  public:
    virtual ~CommonDialog() = default;

    // Runs the dialog modally; returns the button it ended with, or -1 with the extended
    // error set when it could not be shown.
    INT_PTR run(HWND owner, const TemplateChoice& choice, const DLGTEMPLATE* built_in);

  protected:
    CommonDialog(LPCCHOOKPROC hook, LPARAM hook_init) : hook_(hook), hook_init_(hook_init) {}

    virtual void init(HWND dlg) = 0;
    // Returns true when the dialog handled the message; result goes in `result`. An OK it
    // leaves goes to accept(); a Cancel it leaves ends the dialog.
    virtual bool handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) = 0;
    // OK: checks what the user chose, and ends the dialog or tells the user why not.
    virtual void accept(HWND dlg) = 0;

    // Sends a message to the hook; 0 without one.
    UINT_PTR call_hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) const {
        return hook_ ? hook_(dlg, msg, wParam, lParam) : 0;
    }

    // Shows the hook the caller's filled-in record with `ok_message` and ends the dialog with
    // IDOK unless the hook refuses; returns whether it ended.
    bool end_unless_hook_refuses(HWND dlg, UINT ok_message, LPARAM record) {
        if (call_hook(dlg, ok_message, 0, record)) return false;
        EndDialog(dlg, IDOK);
        return true;
    }

  private:
    static INT_PTR CALLBACK dialog_proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

    LPCCHOOKPROC hook_;
    LPARAM hook_init_;
};

// Helpers the dialogs share.
std::string item_text(HWND dlg, int id);
int message(HWND dlg, std::string_view text, UINT type);
bool equal_no_case(std::string_view a, std::string_view b);
// Copies with truncation; returns false when the text did not fit.
bool copy_text(std::string_view text, LPSTR buffer, size_t size);

} // namespace kvt::commdlg
