// Modal and modeless dialogs and form views: the dialog procedure that ties a template's
// window to its object, OK and Cancel, and the object's commands from its message map.
#include "afx/app.h"
#include "afx/bitmap_button.h"
#include "afx/dialog.h"

namespace afx {

// Connects a dialog window to its object and runs it as modal, modeless or as a child form view.
// Creation passes the object's address as the parameter; WM_INITDIALOG attaches it, and later
// messages find it by handle and go through dispatch. OK reads the fields with update_data and
// closes only if they pass, while Cancel closes without reading. At WM_NCDESTROY the object is
// detached before post_nc_destroy runs.
INT_PTR CALLBACK Dialog::dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Dialog* self = static_cast<Dialog*>(from_handle(hwnd));
    if (!self && message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lparam);
        if (self) self->attach(hwnd);
    }
    // Messages sent before WM_INITDIALOG have no object yet and get the system's default handling.
    if (!self) return FALSE;
    LRESULT result = self->dispatch(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        self->detach();
        self->post_nc_destroy();
    }
    return result;
}

LRESULT Dialog::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        return on_init_dialog();
    case WM_DRAWITEM: {
        // A bitmap button of this dialog draws itself.
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        auto* button = item ? dynamic_cast<BitmapButton*>(from_handle(item->hwndItem)) : nullptr;
        return button && button->draw(*item);
    }
    case WM_COMMAND: {
        // The high word is 0 for a menu or a button click and 1 for an accelerator; higher codes
        // are other control notifications, not commands.
        if (HIWORD(wparam) > 1) return FALSE;
        UINT id = LOWORD(wparam);
        // The message map goes first, so a handler for IDOK or IDCANCEL replaces the default
        // below.
        if (route_command(id, Route::execute, nullptr)) return TRUE;
        if (id == IDOK) {
            on_ok();
            return TRUE;
        }
        if (id == IDCANCEL) {
            on_cancel();
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

INT_PTR Dialog::do_modal() {
    modal_ = true;
    HINSTANCE instance = resource_handle();
    auto param = reinterpret_cast<LPARAM>(this);
    if (template_) return DialogBoxIndirectParamA(instance, template_, parent_, dialog_proc, param);
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(template_id_), parent_, dialog_proc, param);
}

bool Dialog::create_modeless(HWND parent) {
    modal_ = false;
    if (parent) parent_ = parent;
    HINSTANCE instance = resource_handle();
    auto param = reinterpret_cast<LPARAM>(this);
    HWND made = template_
                    ? CreateDialogIndirectParamA(instance, template_, parent_, dialog_proc, param)
                    : CreateDialogParamA(instance, MAKEINTRESOURCEA(template_id_), parent_,
                                         dialog_proc, param);
    if (!made) return false;
    // The handle is kept apart because post_nc_destroy needs it after the object has been
    // detached.
    modeless_ = made;
    if (App* app = App::current()) app->add_modeless(made);
    return true;
}

void Dialog::end_dialog(INT_PTR result) {
    if (!hwnd()) return;
    // A modal dialog must leave through EndDialog, which ends its message loop and makes do_modal
    // return the result. A modeless one is destroyed, and the result is dropped.
    if (modal_)
        EndDialog(hwnd(), result);
    else
        DestroyWindow(hwnd());
}

bool Dialog::update_data(bool saving) {
    DataExchange exchange(hwnd(), saving);
    do_data_exchange(exchange);
    return !exchange.failed();
}

bool Dialog::on_init_dialog() {
    update_data(false);
    return true;
}

void Dialog::on_ok() {
    if (update_data(true)) end_dialog(IDOK);
}

void Dialog::on_cancel() {
    end_dialog(IDCANCEL);
}

void Dialog::post_nc_destroy() {
    // Null for modal dialogs and form views, which were never registered with the App.
    if (!modeless_) return;
    if (App* app = App::current()) app->remove_modeless(modeless_);
    modeless_ = nullptr;
}

bool FormView::create(HWND parent, UINT id) {
    modal_ = false;
    parent_ = parent;
    HINSTANCE instance = resource_handle();
    auto param = reinterpret_cast<LPARAM>(this);
    HWND made = template_
                    ? CreateDialogIndirectParamA(instance, template_, parent, dialog_proc, param)
                    : CreateDialogParamA(instance, MAKEINTRESOURCEA(template_id_), parent,
                                         dialog_proc, param);
    if (!made) return false;
    // A view must be a child: a template meant for a pop-up is refused.
    if (!(GetWindowLongA(made, GWL_STYLE) & WS_CHILD)) {
        DestroyWindow(made);
        return false;
    }
    // Set after creation, so on_init_dialog has already run by now; on_initial_update is the first
    // hook that sees the final id.
    SetWindowLongPtrA(made, GWLP_ID, LONG_PTR(id));
    ShowWindow(made, SW_SHOW);
    on_initial_update();
    return true;
}

} // namespace afx
