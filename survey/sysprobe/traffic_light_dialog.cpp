// The traffic-light note: dialog 1700 with the severity's lamp bitmap, the note text and one
// or two buttons, placed a third of the way down its parent (or the screen).
#include "survey_state.h"
#include "sysprobe_ids.h"

namespace sysprobe {
namespace {

// Shows a modal note and reports which button closed it. The exported function picks and loads the
// lamp bitmap, measures it and passes a NoteDialog through the dialog's creation parameter.
// WM_INITDIALOG stores that pointer in the dialog's user slot, where later messages find it again,
// and fills in the texts and buttons. Each paint posts a private message that draws the lamp. The
// NoteDialog lives on the exported function's stack, which works because the modal call returns
// only after the dialog has ended.
constexpr UINT draw_bitmap_message = WM_USER + 50;

struct NoteDialog {
    const TRAFFIC_LIGHT_PARAMS* params;
    HBITMAP bitmap;
    int width;
    int height;
};

// Resource id of the severity's lamp; 0 for an unknown severity, which makes the exported function
// return before it loads or shows anything.
int bitmap_of(int severity) {
    switch (severity) {
    case SEVERITY_OK:
        return IDB_SEVERITY_OK;
    case SEVERITY_WARNING:
        return IDB_SEVERITY_WARNING;
    case SEVERITY_ERROR:
        return IDB_SEVERITY_ERROR;
    default:
        return 0;
    }
}

void place(HWND dialog, HWND parent) {
    RECT own{};
    GetWindowRect(dialog, &own);
    int w = own.right - own.left;
    int h = own.bottom - own.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent) GetWindowRect(parent, &area);
    int x = area.left + (area.right - area.left - w) / 2;
    // A third of the spare height goes above the dialog. With a parent spanning 100,100 to 900,700
    // and a 300 by 150 dialog, x is 100 + 500 / 2 = 350 and y is 100 + 450 / 3 = 250.
    int y = area.top + (area.bottom - area.top - h) / 3;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void show_button(HWND dialog, int id, const char* caption) {
    SetDlgItemTextA(dialog, id, caption ? caption : "");
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
}

void set_up(HWND dialog, const NoteDialog& note) {
    const TRAFFIC_LIGHT_PARAMS& p = *note.params;
    SetWindowTextA(dialog, p.title ? p.title : "");
    place(dialog, p.parent);
    SetDlgItemTextA(dialog, IDC_NOTE_TEXT, p.text ? p.text : "");
    int focused;
    // Any count other than 1, 0 included, gets the two-button layout.
    if (p.button_count == 1) {
        show_button(dialog, IDC_SINGLE_BUTTON, p.first_caption);
        focused = IDC_SINGLE_BUTTON;
    } else {
        show_button(dialog, IDC_FIRST_BUTTON, p.first_caption);
        show_button(dialog, IDC_SECOND_BUTTON, p.second_caption);
        // Only 1 selects the first button; every other value falls to the second.
        focused = p.default_button == 1 ? IDC_FIRST_BUTTON : IDC_SECOND_BUTTON;
    }
    SetFocus(GetDlgItem(dialog, focused));
    // Focus alone does not set the dialog's default id, so Enter is pointed at the same button
    // here.
    SendMessageA(dialog, DM_SETDEFID, WPARAM(focused), 0);
}

// The lamp is centred on the anchor control's top-left corner.
void draw_lamp(HWND dialog, const NoteDialog& note) {
    HWND anchor = GetDlgItem(dialog, IDC_BITMAP_ANCHOR);
    if (!anchor) return;
    RECT r{};
    GetWindowRect(anchor, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(dialog, &corner);
    HDC dc = GetDC(dialog);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, note.bitmap);
    // Integer halves: a 33-pixel-wide lamp on a corner at x 40 starts at 40 - 16 = 24.
    BitBlt(dc, corner.x - note.width / 2, corner.y - note.height / 2, note.width, note.height,
           memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context before that goes, since the exported function
    // deletes it later and a selected bitmap cannot be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(dialog, dc);
}

INT_PTR CALLBACK TrafficLightDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* note = reinterpret_cast<NoteDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        set_up(dialog, *reinterpret_cast<NoteDialog*>(lparam));
        return FALSE; // the focus is set
    case WM_PAINT:
        // The dialog paints itself first; the lamp goes on top of what it painted.
        PostMessageA(dialog, draw_bitmap_message, 0, 0);
        return FALSE;
    case draw_bitmap_message:
        // The user slot is null until WM_INITDIALOG has filled it.
        if (note) draw_lamp(dialog, *note);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_FIRST_BUTTON:
        case IDC_SINGLE_BUTTON:
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_SECOND_BUTTON:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace
} // namespace sysprobe

extern "C" SYSPROBE_API int WINAPI TrafficLightDialog(LPTRAFFIC_LIGHT_PARAMS params) {
    if (!params) return 0;
    int bitmap_id = sysprobe::bitmap_of(params->severity);
    if (!bitmap_id) return 0;
    HINSTANCE module = sysprobe::state().module;
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(bitmap_id));
    if (!bitmap) return 0;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    sysprobe::NoteDialog note{params, bitmap, int(info.bmWidth), int(info.bmHeight)};
    INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_TRAFFIC_LIGHT), params->parent,
                                     sysprobe::TrafficLightDlgProc, LPARAM(&note));
    DeleteObject(bitmap);
    // Only the two button results pass through; a dialog that could not be created (-1) also comes
    // back as 0.
    return result == 1 || result == 2 ? int(result) : 0;
}
