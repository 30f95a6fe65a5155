// Display Setup (geometry, scroll-back, cursor, autowrap, scroll rate) and Keyboard Setup
// (Enter, keypad, cursor keys, Backspace, user-defined-key lock, margin bell, Break).
#include "app_state.h"
#include "dialog_buttons.h"
#include "kvtut32.h"
#include "resource_ids.h"
#include "setup_dialogs.h"

#include <array>
#include <cstdlib>

namespace trmvue32 {
namespace {

// Loads the working session profile into the controls of two setup dialogs and, on OK, writes the
// controls back and ends the dialog with 1. The dialog procedures themselves change nothing in the
// profile before OK. The display dialog's numbers first pass through a corrector that forces them
// into range and records each change as a message id with the new value, so only bounded numbers
// reach the 16-bit profile fields.
constexpr int kMinLines = 24;
constexpr int kMaxLines = 240;
constexpr UINT kDisplayCaption = 1162;
constexpr UINT kBadLines = 1163;
constexpr UINT kBadBuffer = 1164;
constexpr UINT kRateAboveLines = 1166;
constexpr UINT kRateBelowOne = 1167;

// An unsigned decimal number; text that is no number reads as 0.
int read_number(HWND dialog, int id) {
    std::array<char, 16> text{};
    GetDlgItemTextA(dialog, id, text.data(), int(text.size()));
    int value = 0;
    // Parsing stops at the first character that is no digit: "12x" gives 12, while "-5", a leading
    // blank and an empty field give 0, which the geometry check then raises.
    for (const char* c = text.data(); *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        // The buffer has room for 15 digits, enough to overflow an int. Stopping here caps the
        // value at 1000009, which is still corrected as too large.
        if (value > 100000) break;
    }
    return value;
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// CheckRadioButton clears the whole id range from first to second, so first must be the lower id
// and no unrelated button may lie between them.
void check_pair(HWND dialog, int first, int second, bool second_chosen) {
    CheckRadioButton(dialog, first, second, second_chosen ? second : first);
}

} // namespace

// The order matters, because buffer and rate are measured against the already corrected line
// count. With 10 lines, buffer 12 and rate 30, lines become 24, then the buffer 24, then the rate
// 24, giving three corrections in that order.
DisplayGeometry CorrectDisplayGeometry(int lines, int buffer_lines, int scroll_rate) {
    DisplayGeometry g{lines, buffer_lines, scroll_rate, {}};
    if (g.lines < kMinLines || g.lines > kMaxLines) {
        g.lines = g.lines < kMinLines ? kMinLines : kMaxLines;
        g.corrections.emplace_back(kBadLines, g.lines);
    }
    if (g.buffer_lines < g.lines || g.buffer_lines > kMaxLines) {
        g.buffer_lines = g.buffer_lines < g.lines ? g.lines : kMaxLines;
        g.corrections.emplace_back(kBadBuffer, g.buffer_lines);
    }
    if (g.scroll_rate < 1) {
        g.scroll_rate = 1;
        g.corrections.emplace_back(kRateBelowOne, g.scroll_rate);
    } else if (g.scroll_rate > g.lines) {
        g.scroll_rate = g.lines;
        g.corrections.emplace_back(kRateAboveLines, g.scroll_rate);
    }
    return g;
}

INT_PTR CALLBACK DisplayDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    SessionProfile& p = app().working;
    switch (message) {
    case WM_INITDIALOG:
        CenterPopupKVT(dialog, nullptr, FALSE);
        SetDlgItemInt(dialog, IDC_DISPLAY_LINES, UINT(p.lines.get()), FALSE);
        SetDlgItemInt(dialog, IDC_DISPLAY_BUFFER, UINT(p.buffer_lines.get()), FALSE);
        // Any stored width other than 80 shows as 132, and OK then stores 132.
        check_pair(dialog, IDC_DISPLAY_80, IDC_DISPLAY_132, p.columns != 80);
        check_pair(dialog, IDC_DISPLAY_BLOCK, IDC_DISPLAY_UNDERLINE,
                   (p.mode_word1 & kMode1BlockCursor) == 0);
        CheckDlgButton(dialog, IDC_DISPLAY_AUTOWRAP, (p.mode_word1 & kMode1Autowrap) ? 1 : 0);
        // This bit is inverted: when it is set the box is unticked, and OK negates the box again
        // to store it.
        CheckDlgButton(dialog, IDC_DISPLAY_CURSOR, (p.mode_word2 & 0x0080) ? 0 : 1);
        SetDlgItemInt(dialog, IDC_DISPLAY_SCROLL_RATE, UINT(p.scroll_rate.get()), FALSE);
        // Returning FALSE after setting the focus keeps the dialog manager from moving it to its
        // own default control.
        SetFocus(GetDlgItem(dialog, IDC_DISPLAY_LINES));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            const DisplayGeometry g = CorrectDisplayGeometry(
                read_number(dialog, IDC_DISPLAY_LINES), read_number(dialog, IDC_DISPLAY_BUFFER),
                read_number(dialog, IDC_DISPLAY_SCROLL_RATE));
            // The message boxes come before the first profile write, and the dialog then closes
            // with the corrected values instead of going back to the fields.
            for (const auto& [text, value] : g.corrections)
                MessageBoxA(dialog, FormatRes(text, {std::to_string(value)}).c_str(),
                            ResString(kDisplayCaption).c_str(), MB_ICONEXCLAMATION);
            p.lines = std::int16_t(g.lines);
            p.buffer_lines = std::int16_t(g.buffer_lines);
            p.columns = std::int16_t(checked(dialog, IDC_DISPLAY_80) ? 80 : 132);
            SetModeBit(p.mode_word1, kMode1BlockCursor, checked(dialog, IDC_DISPLAY_BLOCK));
            SetModeBit(p.mode_word1, kMode1Autowrap, checked(dialog, IDC_DISPLAY_AUTOWRAP));
            SetModeBit(p.mode_word2, 0x0080, !checked(dialog, IDC_DISPLAY_CURSOR));
            p.scroll_rate = std::int16_t(g.scroll_rate);
            EndDialog(dialog, 1);
            return TRUE;
        }
        default:
            return AnswerCancelOrHelp(dialog, LOWORD(wparam), IDC_HELP_BUTTON, 0xE40D);
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK KbdDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    SessionProfile& p = app().working;
    switch (message) {
    case WM_INITDIALOG: {
        CenterPopupKVT(dialog, nullptr, FALSE);
        const bool crlf = (p.mode_word1 & kMode1NewLine) != 0;
        check_pair(dialog, IDC_KBD_CR, IDC_KBD_CRLF, crlf);
        check_pair(dialog, IDC_KBD_NUMERIC, IDC_KBD_APPLICATION,
                   (p.mode_word1 & kMode1KeypadApplication) != 0);
        check_pair(dialog, IDC_KBD_CURSOR_STANDARD, IDC_KBD_CURSOR_APPLICATION,
                   (p.mode_word1 & kMode1CursorApplication) != 0);
        // Any nonzero code selects Backspace, and OK reduces it to 1 or 0.
        check_pair(dialog, IDC_KBD_DELETE, IDC_KBD_BACKSPACE, p.backspace_code != 0);
        CheckDlgButton(dialog, IDC_KBD_UDK_LOCK, (p.mode_word2 & 0x0800) ? 1 : 0);
        CheckDlgButton(dialog, IDC_KBD_MARGIN_BELL, (p.mode_word1 & kMode1MarginBell) ? 1 : 0);
        CheckDlgButton(dialog, IDC_KBD_BREAK, (p.mode_word3 & 0x0002) ? 1 : 0);
        // The focus goes to whichever Enter button is checked, so keyboard selection starts from
        // the current setting.
        SetFocus(GetDlgItem(dialog, crlf ? IDC_KBD_CRLF : IDC_KBD_CR));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            SetModeBit(p.mode_word1, kMode1NewLine, checked(dialog, IDC_KBD_CRLF));
            SetModeBit(p.mode_word1, kMode1KeypadApplication, checked(dialog, IDC_KBD_APPLICATION));
            SetModeBit(p.mode_word1, kMode1CursorApplication,
                       checked(dialog, IDC_KBD_CURSOR_APPLICATION));
            p.backspace_code = checked(dialog, IDC_KBD_BACKSPACE) ? 1 : 0;
            SetModeBit(p.mode_word2, 0x0800, checked(dialog, IDC_KBD_UDK_LOCK));
            SetModeBit(p.mode_word1, kMode1MarginBell, checked(dialog, IDC_KBD_MARGIN_BELL));
            SetModeBit(p.mode_word3, 0x0002, checked(dialog, IDC_KBD_BREAK));
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return AnswerCancelOrHelp(dialog, LOWORD(wparam), IDC_HELP_BUTTON, 0xE417);
        }
    default:
        return FALSE;
    }
}

} // namespace trmvue32
