// Dialogs from templates: the font and base units, the window and its controls placed in
// dialog units, WM_SETFONT and WM_INITDIALOG, the first focus, and the modal loop that
// disables the owner, says WM_ENTERIDLE when the queue is empty and ends on EndDialog.
#include "dialog_create.h"
#include "menus/menu.h"

#include "control_codes.h"
#include "dialog_state.h"
#include "dialog_template.h"
#include "window_internal.h"
#include "win/gdi.h"
#include "win/resource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace kvt::user {
namespace {
std::atomic<DialogShownHook> shown_hook{nullptr};
} // namespace

void set_dialog_shown_hook(DialogShownHook hook) {
    shown_hook = hook;
}

} // namespace kvt::user

namespace kvt::user::dialogs {
namespace {

using resource_format::Dialog;
using resource_format::DialogControl;
using resource_format::NameOrOrdinal;

int scale(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

HFONT create_template_font(const Dialog& t) {
    if (!t.has_font || t.font.point_size == 0x7FFF) return nullptr; // the system font
    HDC dc = CreateCompatibleDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) DeleteDC(dc);
    if (dpi <= 0) dpi = 96;
    LOGFONTA lf{};
    lf.lfHeight = -scale(t.font.point_size, dpi, 72);
    lf.lfWeight = t.extended ? t.font.weight : FW_NORMAL;
    lf.lfItalic = t.font.italic ? 1 : 0;
    lf.lfCharSet = t.extended ? t.font.charset : BYTE(DEFAULT_CHARSET);
    std::string face = ansi_text(t.font.face);
    size_t n = std::min(face.size(), sizeof lf.lfFaceName - 1);
    std::memcpy(lf.lfFaceName, face.data(), n);
    return CreateFontIndirectA(&lf);
}

LPCSTR class_of(const NameOrOrdinal& c, std::string& storage) {
    if (c.is_ordinal) {
        if (LPCSTR name = predefined_class_name(c.ordinal)) return name;
        return MAKEINTATOM(c.ordinal);
    }
    storage = ansi_text(c.name);
    return storage.c_str();
}

std::string text_of(const NameOrOrdinal& t) {
    if (t.is_ordinal) return "#" + std::to_string(t.ordinal);
    return ansi_text(t.name);
}

// The creation data as the control is handed it: the template's size word, then the bytes.
std::vector<BYTE> creation_block(const DialogControl& item, bool extended) {
    if (item.creation_data.empty()) return {};
    WORD size_word = resource_format::creation_data_size_word(item.creation_data.size(), extended);
    std::vector<BYTE> block(sizeof size_word + item.creation_data.size());
    std::memcpy(block.data(), &size_word, sizeof size_word);
    std::copy(item.creation_data.begin(), item.creation_data.end(),
              block.begin() + sizeof size_word);
    return block;
}

// The top-level window a dialog's parent belongs to: the owner a modal loop disables.
HWND owner_top_level(HWND parent) {
    HWND top = parent;
    while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    return top;
}

// Where a dialog whose template gives it no place of its own (0, 0) opens: centred over its
// owner, as a user expects a program's dialog to come up, whatever the owner's size; a dialog
// without an owner is a program's main window and takes the default place a main window takes.
// Taken literally, (0, 0) would be the owner's client corner: the screen's corner under a
// maximised owner, and the screen's corner itself for a main window.
POINT place_of_unplaced_dialog(HWND parent, int width, int height) {
    HWND owner = owner_top_level(parent);
    if (!owner) return kvt::user::default_top_level_place();
    RECT over{};
    if (IsIconic(owner) || !GetWindowRect(owner, &over)) over = kvt::user::work_area();
    return {over.left + ((over.right - over.left) - width) / 2,
            over.top + ((over.bottom - over.top) - height) / 2};
}

// Where a centred dialog (a message box among them) opens: over its owner, where the user is
// looking, when the owner shows; on the screen when it has none or the owner is minimised or
// hidden.
POINT centre_of_dialog(HWND parent, const RECT& screen, int width, int height) {
    HWND owner = owner_top_level(parent);
    RECT over = screen;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    return {over.left + ((over.right - over.left) - width) / 2,
            over.top + ((over.bottom - over.top) - height) / 2};
}

std::optional<Dialog> read_template(const DialogRequest& request) {
    if (request.template_bytes.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto parsed = resource_format::read_dialog(request.template_bytes);
    if (!parsed) SetLastError(ERROR_INVALID_PARAMETER);
    return parsed;
}

void enable_owner_again(DialogState& state) {
    if (!state.disabled_owner) return;
    HWND owner = state.disabled_owner;
    state.disabled_owner = nullptr;
    if (IsWindow(owner)) EnableWindow(owner, TRUE);
}

// Creates the dialog and its controls and runs WM_INITDIALOG; null (and the error) when the
// window, or a control without DS_NOFAILCREATE, cannot be made.
HWND create_dialog(const DialogRequest& request, bool modal) {
    auto parsed = read_template(request);
    if (!parsed) return nullptr;
    const Dialog& t = *parsed;
    if (request.parent && !IsWindow(request.parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    HFONT font = create_template_font(t);
    SIZE units = font ? font_base_units(font) : system_base_units();
    DWORD style = t.style;
    DWORD ex_style = t.ex_style;
    if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
    if (style & DS_SYSMODAL) ex_style |= WS_EX_TOPMOST;
    if (style & DS_CONTEXTHELP) ex_style |= WS_EX_CONTEXTHELP;
    if (style & DS_CONTROL) {
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        ex_style |= WS_EX_CONTROLPARENT;
    }

    RECT frame{0, 0, scale(t.cx, int(units.cx), 4), scale(t.cy, int(units.cy), 8)};
    AdjustWindowRectEx(&frame, style, !t.menu.empty(), ex_style);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    POINT origin{scale(t.x, int(units.cx), 4) + frame.left,
                 scale(t.y, int(units.cy), 8) + frame.top};
    if (!(style & WS_CHILD)) {
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (style & DS_CENTER) {
            origin = centre_of_dialog(request.parent, screen, width, height);
        } else if (t.x == 0 && t.y == 0 && !(style & DS_ABSALIGN)) {
            origin = place_of_unplaced_dialog(request.parent, width, height);
        } else if (request.parent && !(style & DS_ABSALIGN)) {
            POINT client{0, 0};
            ClientToScreen(request.parent, &client);
            origin.x += client.x;
            origin.y += client.y;
        }
        // A template's place is that of the client area: the caption above it must still be
        // on the screen, as the dialog manager of Win32 moves a dialog that is not.
        RECT fitted = kvt::user::keep_in_work_area(
            RECT{origin.x, origin.y, origin.x + width, origin.y + height});
        origin = {fitted.left, fitted.top};
    }

    std::string class_storage;
    LPCSTR dialog_class =
        t.window_class.empty() ? WC_DIALOG : class_of(t.window_class, class_storage);
    std::string caption = ansi_text(t.caption);
    HWND hwnd = CreateWindowExA(ex_style, dialog_class, caption.c_str(), style & ~WS_VISIBLE,
                                origin.x, origin.y, width, height, request.parent, nullptr,
                                request.instance, reinterpret_cast<LPVOID>(request.param));
    if (!hwnd) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    if (!t.menu.empty()) {
        std::string menu_name = ansi_text(t.menu.name);
        kvt::user::menus::attach_template_menu(hwnd, request.instance,
                                               t.menu.is_ordinal ? MAKEINTRESOURCEA(t.menu.ordinal)
                                                                 : menu_name.c_str());
    }
    auto state = make_dialog_state(hwnd);
    state->proc = request.proc;
    state->font = font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    state->owns_font = font != nullptr;
    state->base_units = units;
    state->modal = modal;
    state->template_name = request.template_name;
    state->visible_at_start = (t.style & WS_VISIBLE) != 0;
    // A modal dialog's owner is disabled before the dialog procedure first hears of it.
    if (modal) {
        HWND owner = owner_top_level(request.parent);
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            state->disabled_owner = owner;
        }
    }
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(request.proc));
    if (t.has_font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);

    for (const DialogControl& item : t.controls) {
        std::string item_class_storage;
        LPCSTR item_class = class_of(item.window_class, item_class_storage);
        std::string text = text_of(item.text);
        RECT r{scale(item.x, int(units.cx), 4), scale(item.y, int(units.cy), 8),
               scale(item.x + item.cx, int(units.cx), 4),
               scale(item.y + item.cy, int(units.cy), 8)};
        std::vector<BYTE> creation_data = creation_block(item, t.extended);
        LPVOID data = creation_data.empty() ? nullptr : creation_data.data();
        DWORD item_style = (item.style | WS_CHILD) & ~WS_POPUP;
        DWORD item_ex_style = item.ex_style | WS_EX_NOPARENTNOTIFY;
        if (item_style & WS_BORDER) {
            // The programs' dialogs have the three-dimensional look: a bordered control sits
            // in a sunken client edge instead of a flat line.
            item_style &= ~DWORD(WS_BORDER);
            item_ex_style |= WS_EX_CLIENTEDGE;
        }
        HWND control = CreateWindowExA(item_ex_style, item_class, text.c_str(), item_style, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                       request.instance, data);
        if (!control) {
            if (t.style & DS_NOFAILCREATE) continue;
            DWORD error = GetLastError();
            enable_owner_again(*state);
            DestroyWindow(hwnd);
            SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (t.has_font)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
        if (!state->has_default_id && button_kind(control) == BS_DEFPUSHBUTTON) {
            state->default_id = item.id;
            state->has_default_id = true;
        }
        if (!IsWindow(hwnd)) {
            enable_owner_again(*state);
            return nullptr;
        }
    }

    HWND first = first_tab_item(hwnd);
    LRESULT wants_focus =
        SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), request.param);
    if (!IsWindow(hwnd)) return nullptr;
    // The procedure may have moved the focus itself (returning FALSE), or chosen another one.
    if (wants_focus && !state->ended) {
        HWND target = first_tab_item(hwnd);
        if (first && IsWindow(first) && IsChild(hwnd, first)) target = first;
        if (target) focus_control(hwnd, target);
    }
    return hwnd;
}

void report_shown(HWND hwnd, const DialogRequest& request, bool modal) {
    DialogShownHook hook = shown_hook.load();
    if (!hook || !IsWindow(hwnd)) return;
    DialogShown shown;
    if (request.message_box) shown = *request.message_box;
    shown.hwnd = hwnd;
    shown.modal = modal;
    shown.template_name = request.template_name;
    char caption[512] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    shown.caption = caption;
    hook(shown);
}

void show_dialog(HWND hwnd) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (GetWindowLongA(hwnd, GWL_STYLE) & DS_SETFOREGROUND) SetForegroundWindow(hwnd);
}

} // namespace

HWND create_modeless_dialog(const DialogRequest& request) {
    HWND hwnd = create_dialog(request, false);
    if (!hwnd) return nullptr;
    // Created hidden so that the controls are in place before it first paints.
    auto state = dialog_state(hwnd);
    if (state && !state->ended && state->visible_at_start) show_dialog(hwnd);
    report_shown(hwnd, request, false);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

INT_PTR run_modal_dialog(const DialogRequest& request) {
    HWND owner = owner_top_level(request.parent);
    HWND hwnd = create_dialog(request, true);
    if (!hwnd) return -1;
    DialogStatePtr state = dialog_state(hwnd);
    if (!state) return -1;
    if (!state->ended) {
        show_dialog(hwnd);
        report_shown(hwnd, request, true);
    }
    bool idle_messages = !(GetWindowLongA(hwnd, GWL_STYLE) & DS_NOIDLEMSG);
    while (!state->ended && IsWindow(hwnd)) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (idle_messages && owner && IsWindow(owner))
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hwnd));
            if (state->ended || !IsWindow(hwnd)) break;
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                if (msg.message == WM_QUIT) PostQuitMessage(int(msg.wParam));
                break;
            }
        } else if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam)); // the application's own loop ends on it
            break;
        }
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The owner comes back before the dialog goes, so that it is the one activated next.
    enable_owner_again(*state);
    INT_PTR result = state->result;
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return result;
}

} // namespace kvt::user::dialogs

using namespace kvt::user::dialogs;

namespace {

// The template of a dialog resource, with its bytes bounded by the resource's size.
std::span<const BYTE> resource_template(HINSTANCE instance, LPCSTR name) {
    HRSRC info = FindResourceA(instance, name, RT_DIALOG);
    if (!info) return {};
    HGLOBAL data = LoadResource(instance, info);
    auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    DWORD size = SizeofResource(instance, info);
    if (!bytes || size == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return {};
    }
    return {bytes, size};
}

std::string resource_name(LPCSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

std::span<const BYTE> memory_template(LPCDLGTEMPLATEA t) {
    if (!t) return {};
    return {reinterpret_cast<const BYTE*>(t), unbounded_template_limit};
}

} // namespace

extern "C" {

KVT_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!lpTemplateName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bytes = resource_template(hInstance, lpTemplateName);
    if (bytes.empty()) return nullptr;
    return create_modeless_dialog({hInstance, bytes, hWndParent, lpDialogFunc, dwInitParam,
                                   resource_name(lpTemplateName), nullptr});
}

KVT_API HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc,
                                               LPARAM dwInitParam) {
    return create_modeless_dialog({hInstance,
                                   memory_template(lpTemplate),
                                   hWndParent,
                                   lpDialogFunc,
                                   dwInitParam,
                                   {},
                                   nullptr});
}

KVT_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!lpTemplateName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto bytes = resource_template(hInstance, lpTemplateName);
    if (bytes.empty()) return -1;
    return run_modal_dialog({hInstance, bytes, hWndParent, lpDialogFunc, dwInitParam,
                             resource_name(lpTemplateName), nullptr});
}

KVT_API INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc,
                                               LPARAM dwInitParam) {
    return run_modal_dialog({hInstance,
                             memory_template(hDialogTemplate),
                             hWndParent,
                             lpDialogFunc,
                             dwInitParam,
                             {},
                             nullptr});
}

KVT_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogStatePtr state = dialog_state(hDlg);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = nResult;
    // The owner is enabled before the dialog hides, so that it is the window activated next.
    enable_owner_again(*state);
    ShowWindow(hDlg, SW_HIDE);
    PostMessageA(hDlg, WM_NULL, 0, 0); // wakes a modal loop that waits for a message
    return TRUE;
}

} // extern "C"
