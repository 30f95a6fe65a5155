// The common dialogs' shared machinery and CommDlgExtendedError.
#include "common_dialog.h"

#include "win/resource.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvt::commdlg {
namespace {

// Each thread's last common-dialog error, as CommDlgExtendedError reports it.
thread_local DWORD last_extended_error = 0;

// Name of the window property that leads from a dialog's handle back to its CommonDialog object.
constexpr const char* instance_property = "KvtCommonDialog";

} // namespace

void set_extended_error(DWORD code) {
    last_extended_error = code;
}

DWORD extended_error() {
    return last_extended_error;
}

// Clears the thread's error, picks one template source and runs the dialog modally. A template in
// memory wins over a named resource, and the built-in one is used when neither is asked for.
// Returns what EndDialog was given, or -1 on failure.
INT_PTR CommonDialog::run(HWND owner, const TemplateChoice& choice, const DLGTEMPLATE* built_in) {
    set_extended_error(0);
    LPARAM self = reinterpret_cast<LPARAM>(this);
    INT_PTR result;
    if (choice.from_memory) {
        if (!choice.instance) {
            set_extended_error(CDERR_NOHINSTANCE);
            return -1;
        }
        // For a template in memory, `instance` is a global memory handle and not a module. It
        // stays locked until the dialog has ended.
        auto* bytes = static_cast<const DLGTEMPLATE*>(GlobalLock(HGLOBAL(choice.instance)));
        if (!bytes) {
            set_extended_error(CDERR_LOCKRESFAILURE);
            return -1;
        }
        result = DialogBoxIndirectParamA(nullptr, bytes, owner, dialog_proc, self);
        GlobalUnlock(HGLOBAL(choice.instance));
    } else if (choice.from_resource) {
        if (!choice.instance) {
            set_extended_error(CDERR_NOHINSTANCE);
            return -1;
        }
        // Looked up beforehand so that a missing template gets its own error code and not the
        // general dialog failure.
        if (!choice.name || !FindResourceA(HMODULE(choice.instance), choice.name, RT_DIALOG)) {
            set_extended_error(CDERR_FINDRESFAILURE);
            return -1;
        }
        result = DialogBoxParamA(choice.instance, choice.name, owner, dialog_proc, self);
    } else {
        result = DialogBoxIndirectParamA(nullptr, built_in, owner, dialog_proc, self);
    }
    // A more specific error that was set while the dialog ran is kept.
    if (result == -1 && last_extended_error == 0) set_extended_error(CDERR_DIALOGFAILURE);
    return result;
}

INT_PTR CALLBACK CommonDialog::dialog_proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CommonDialog*>(GetPropA(dlg, instance_property));
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CommonDialog*>(lParam);
        // Set before init, because filling controls there sends messages back to this procedure,
        // which must already find the object.
        SetPropA(dlg, instance_property, self);
        self->init(dlg);
        // The hook sees the caller's record and answers for the focus.
        if (self->hook_) return INT_PTR(self->hook_(dlg, msg, wParam, self->hook_init_));
        return TRUE;
    }
    // Messages such as WM_SETFONT come before WM_INITDIALOG, when there is no object to pass them
    // to.
    if (!self) return FALSE;
    if (msg == WM_NCDESTROY) {
        // The hook still hears of the window's end, but the property goes first, so a later
        // message cannot reach the object.
        RemovePropA(dlg, instance_property);
        if (self->hook_) self->hook_(dlg, msg, wParam, lParam);
        return FALSE;
    }
    // The hook is asked before the dialog, and a nonzero answer keeps the message from both handle
    // and the OK and Cancel code below.
    if (self->hook_ && self->hook_(dlg, msg, wParam, lParam)) return TRUE;
    INT_PTR result = FALSE;
    if (self->handle(dlg, msg, wParam, lParam, result)) return result;
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK does not close the dialog by itself: accept decides, so a refused value leaves it
            // open.
            self->accept(dlg);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    return FALSE;
}

std::string item_text(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    if (!item) return {};
    int n = GetWindowTextLengthA(item);
    // One extra byte takes the terminator: "255" needs 4, and the final resize cuts the text back
    // to the 3 characters copied. A missing control gives an empty string, the same as an empty
    // field.
    std::string text(size_t(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(item, text.data(), int(text.size()));
    text.resize(size_t(std::max(got, 0)));
    return text;
}

int message(HWND dlg, std::string_view text, UINT type) {
    char title[128] = {};
    GetWindowTextA(dlg, title, sizeof title);
    // A string_view need not end in a null, so the text is copied; the temporary lives until
    // MessageBoxA returns.
    return MessageBoxA(dlg, std::string(text).c_str(), title, type);
}

bool equal_no_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal takes its length from `a` alone and would read
    // past a shorter `b`. The casts keep characters above 127 from reaching tolower as negative
    // values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Copies as much as fits, always terminated, and returns whether that was all of it: "hello" into
// 4 bytes leaves "hel" and gives false. With no buffer, only empty text counts as copied.
bool copy_text(std::string_view text, LPSTR buffer, size_t size) {
    if (!buffer || size == 0) return text.empty();
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}

} // namespace kvt::commdlg

extern "C" KVT_API DWORD WINAPI CommDlgExtendedError(void) {
    return kvt::commdlg::extended_error();
}
