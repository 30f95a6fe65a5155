// MessageBox: a dialog template built in memory from the text, the caption, the icon and the
// button set, run as a modal dialog; MessageBeep (recorded, never audible) and FlashWindow.
#include "control_codes.h"
#include "dialog_create.h"
#include "dialog_state.h"
#include "template_builder.h"
#include "win/gdi.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

using namespace kvt::user;
using namespace kvt::user::dialogs;

namespace {

// Turns a MessageBoxExA call into a modal dialog and keeps logs for MessageBeep and FlashWindow.
// The type bits select a button set and an icon from constant tables, build_template lays them out
// with the measured text, and run_modal_dialog runs the result with message_box_proc. That
// procedure receives the MessageBoxSetup through WM_INITDIALOG, keeps the pointer in DWLP_USER and
// ends the dialog with the id of the pressed button, which becomes the return value. The beep and
// flash logs each have their own mutex and live until the process ends.
struct ButtonSpec {
    int id;
    std::string_view text;
};

// Entries past count are zero-filled, so loops must stop at count and not at the array's size.
struct ButtonSet {
    UINT type;
    std::array<ButtonSpec, 3> buttons;
    size_t count;
};

constexpr std::array<ButtonSet, 6> button_sets{{
    {MB_OK, {{{IDOK, "OK"}}}, 1},
    {MB_OKCANCEL, {{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}}, 2},
    {MB_ABORTRETRYIGNORE, {{{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}}, 3},
    {MB_YESNOCANCEL, {{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}}, 3},
    {MB_YESNO, {{{IDYES, "&Yes"}, {IDNO, "&No"}}}, 2},
    {MB_RETRYCANCEL, {{{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}}, 2},
}};

// The system icon (its IDI_ ordinal) each icon style shows.
struct IconLook {
    UINT icon;
    WORD system_icon;
};

constexpr std::array<IconLook, 4> icon_looks{{
    {MB_ICONHAND, 32513},
    {MB_ICONQUESTION, 32514},
    {MB_ICONEXCLAMATION, 32515},
    {MB_ICONASTERISK, 32516},
}};

// Layout, in dialog units.
constexpr int margin = 7;
constexpr int icon_size = 20;
constexpr int button_width = 50;
constexpr int button_height = 14;
constexpr int button_gap = 4;

// Lives on the stack of MessageBoxExA while the box runs; set and icon point into the constant
// tables, so nothing here is freed.
struct MessageBoxSetup {
    UINT type = 0;
    const ButtonSet* set = nullptr;
    const IconLook* icon = nullptr;
};

SIZE text_size_in_pixels(std::string_view text) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return {100, 16};
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // Lines wrap at three fifths of the screen width; DT_CALCRECT then shrinks or grows the
    // rectangle to the text without drawing.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN) * 3 / 5, 0};
    // A space stands in for empty text, so that there is still a line to measure.
    if (text.empty()) text = " ";
    DrawTextA(dc, text.data(), int(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

std::vector<BYTE> build_template(std::string_view text, std::string_view caption,
                                 const MessageBoxSetup& setup) {
    SIZE units = system_base_units();
    SIZE px = text_size_in_pixels(text);
    // Pixels become dialog units, 4 to a base width and 8 to a base height, rounded up so the text
    // is not cut. With a base width of 8, 100 pixels give 407 / 8 = 50, plus 2 spare units.
    int text_cx = int((px.cx * 4 + units.cx - 1) / units.cx) + 2;
    int text_cy = int((px.cy * 8 + units.cy - 1) / units.cy);
    int text_x = setup.icon ? margin + icon_size + margin : margin;
    int body_cy = std::max(text_cy, setup.icon ? icon_size : 0);
    int count = int(setup.set->count);
    int buttons_cx = count * button_width + (count - 1) * button_gap;
    // The widest of text row, button row and a minimum of 110 wins: three buttons take 3 * 50 + 2
    // * 4 = 158, or 172 with both margins.
    int client_cx = std::max({text_x + text_cx + margin, buttons_cx + 2 * margin, 110});
    int buttons_y = margin + body_cy + 10;
    int client_cy = buttons_y + button_height + margin;

    // The default button is a zero-based number in bits 8 and up, limited to the last button:
    // MB_DEFBUTTON3 (0x200) gives 2, which becomes 1 in a Yes/No box.
    size_t default_index = std::min<size_t>((setup.type & MB_DEFMASK) >> 8, setup.set->count - 1);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_NOIDLEMSG;
    if ((setup.type & MB_MODEMASK) == MB_SYSTEMMODAL || (setup.type & MB_TOPMOST))
        style |= DS_SYSMODAL;
    if (setup.type & MB_SETFOREGROUND) style |= DS_SETFOREGROUND;

    TemplateBuilder out(caption, short(client_cx), short(client_cy), style);
    out.item(ItemClass::static_text, message_box_text_id, text, short(text_x), short(margin),
             short(text_cx), short(text_cy), WS_GROUP | SS_LEFT | SS_NOPREFIX);
    int x = (client_cx - buttons_cx) / 2;
    for (size_t i = 0; i < setup.set->count; ++i) {
        const ButtonSpec& b = setup.set->buttons[i];
        DWORD button_style = WS_TABSTOP | (i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // WS_GROUP on the first button alone closes the text's group and lets the arrow keys cycle
        // through the buttons.
        if (i == 0) button_style |= WS_GROUP;
        out.item(ItemClass::button, b.id, b.text, short(x), short(buttons_y), button_width,
                 button_height, button_style);
        x += button_width + button_gap;
    }
    return out.bytes();
}

bool has_button(const ButtonSet& set, int id) {
    for (size_t i = 0; i < set.count; ++i)
        if (set.buttons[i].id == id) return true;
    return false;
}

void paint_icon(HWND hwnd, const IconLook& icon) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r{margin, margin, margin + icon_size, margin + icon_size};
    // The layout is in dialog units but DrawIcon needs pixels.
    MapDialogRect(hwnd, &r);
    if (HICON image = LoadIconA(nullptr, MAKEINTRESOURCEA(icon.system_icon)))
        DrawIcon(dc, r.left, r.top, image);
    EndPaint(hwnd, &ps);
}

INT_PTR CALLBACK message_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_INITDIALOG has stored the pointer, hence the checks on setup below.
    auto* setup = reinterpret_cast<const MessageBoxSetup*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        setup = reinterpret_cast<const MessageBoxSetup*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
        // Must be the same calculation as in build_template, so that the button styled as default
        // is also the one named by DM_SETDEFID.
        size_t index = std::min<size_t>((setup->type & MB_DEFMASK) >> 8, setup->set->count - 1);
        int id = setup->set->buttons[index].id;
        // The default id is set before the focus moves, because the focus move consults it when it
        // restyles buttons.
        SendMessageA(hwnd, DM_SETDEFID, WPARAM(id), 0);
        if (HWND button = GetDlgItem(hwnd, id))
            SendMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
        return FALSE; // the focus is on the default button already
    }
    case WM_COMMAND: {
        if (!setup) return FALSE;
        int id = LOWORD(wparam);
        // Esc and the close box both arrive as IDCANCEL. A set with Cancel ends with it, a lone OK
        // answers IDOK, and Yes/No or Abort/Retry/Ignore stays open.
        if (has_button(*setup->set, id)) {
            EndDialog(hwnd, id);
        } else if (id == IDCANCEL && (setup->type & MB_TYPEMASK) == MB_OK) {
            EndDialog(hwnd, IDOK); // Esc answers a lone OK button
        }
        return TRUE;
    }
    case WM_PAINT:
        if (!setup || !setup->icon) return FALSE;
        paint_icon(hwnd, *setup->icon);
        return TRUE;
    default:
        return FALSE;
    }
}

// A task-modal box without an owner disables every window of the thread while it runs.
std::vector<HWND> disable_thread_windows() {
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM list) -> BOOL {
            // Windows that are already disabled are left out, so the caller does not enable them
            // when the box closes.
            if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
    return disabled;
}

struct BeepLog {
    std::mutex mutex;
    std::vector<UINT> beeps;
};

BeepLog& beep_log() {
    static auto* log = new BeepLog;
    return *log;
}

struct FlashLog {
    std::mutex mutex;
    std::vector<HWND> inverted; // windows whose caption is drawn the other way round
};

FlashLog& flash_log() {
    static auto* log = new FlashLog;
    return *log;
}

} // namespace

namespace kvt::user {

std::vector<UINT> recorded_beeps() {
    std::lock_guard lock(beep_log().mutex);
    // The copy is made while the lock is still held, so the caller gets a consistent snapshot.
    return beep_log().beeps;
}

void clear_recorded_beeps() {
    std::lock_guard lock(beep_log().mutex);
    beep_log().beeps.clear();
}

} // namespace kvt::user

extern "C" {

KVT_API int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType,
                                 WORD wLanguageId) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    MessageBoxSetup setup;
    setup.type = uType;
    // A type with no entry in the table leaves set null and fails below, before anything is shown.
    for (const ButtonSet& set : button_sets)
        if (set.type == (uType & MB_TYPEMASK)) setup.set = &set;
    if (!setup.set) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const IconLook& icon : icon_looks)
        if (icon.icon == (uType & MB_ICONMASK)) setup.icon = &icon;
    std::string text = lpText ? lpText : "";
    // Only a null caption becomes "Error"; an empty one stays empty.
    std::string caption = lpCaption ? lpCaption : "Error";
    std::vector<BYTE> bytes = build_template(text, caption, setup);

    DialogShown shown;
    shown.message_box = true;
    shown.message = text;
    shown.message_box_type = uType;
    std::vector<HWND> disabled;
    if (!hWnd && (uType & MB_MODEMASK) == MB_TASKMODAL) disabled = disable_thread_windows();
    // The request points at setup and shown, so these locals must stay in place until the modal
    // run returns.
    DialogRequest request{nullptr, bytes, hWnd, message_box_proc, reinterpret_cast<LPARAM>(&setup),
                          {},      &shown};
    INT_PTR result = run_modal_dialog(request);
    for (HWND hwnd : disabled)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    // A negative result means the dialog failed, which MessageBox reports as 0.
    return result < 0 ? 0 : int(result);
}

KVT_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    return MessageBoxExA(hWnd, lpText, lpCaption, uType, 0);
}

KVT_API BOOL WINAPI MessageBeep(UINT uType) {
    std::lock_guard lock(beep_log().mutex);
    beep_log().beeps.push_back(uType);
    return TRUE;
}

KVT_API BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool active = GetActiveWindow() == hWnd;
    bool was_inverted;
    {
        auto& log = flash_log();
        std::lock_guard lock(log.mutex);
        // Dropping dead windows keeps the list short and stops a reused handle from counting as
        // inverted.
        std::erase_if(log.inverted, [](HWND h) { return !IsWindow(h); });
        auto it = std::find(log.inverted.begin(), log.inverted.end(), hWnd);
        was_inverted = it != log.inverted.end();
        if (bInvert && was_inverted)
            log.inverted.erase(it);
        else if (bInvert)
            log.inverted.push_back(hWnd);
        else if (was_inverted)
            log.inverted.erase(it); // FALSE puts the caption back as it is
    }
    // An inverted caption shows the opposite of the real activation. For an active window, a first
    // call with TRUE draws it inactive and returns TRUE; a second draws it active again and
    // returns FALSE.
    bool drawn_active = active != was_inverted;
    bool now_active = bInvert ? !drawn_active : active;
    // Sent after the lock is released, because a window procedure that calls FlashWindow in
    // response would otherwise lock the same mutex twice.
    SendMessageA(hWnd, WM_NCACTIVATE, now_active ? TRUE : FALSE, 0);
    return drawn_active ? TRUE : FALSE;
}

} // extern "C"
