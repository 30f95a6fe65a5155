// The dialog item functions: texts and numbers, check and radio buttons, messages to an
// item by id, and dialog units (MapDialogRect, GetDialogBaseUnits).
#include "control_codes.h"
#include "dialog_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace kvt::user::dialogs;

namespace {

// Rounds to the nearest pixel, halves away from zero: 7 units at a base of 6 over 4 give (42 + 2)
// / 4 = 11, and -7 gives -11. The product is taken in 64 bits so that it cannot overflow int.
int scale(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Reads an item's number as Win32 does: blanks around it, an optional sign when signed,
// decimal digits only, and the value within range.
std::optional<UINT> parse_number(const std::string& text, bool is_signed) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        // A plus sign is accepted in unsigned text too; a minus is refused there, even before a
        // zero.
        if (!is_signed && text[i] == '-') return std::nullopt;
        negative = text[i] == '-';
        ++i;
    }
    size_t digits_start = i;
    unsigned long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + unsigned(text[i] - '0');
        // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and never wraps, however long the text.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        ++i;
    }
    // No digit was read: empty text, blanks alone or a lone sign.
    if (i == digits_start) return std::nullopt;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i != text.size()) return std::nullopt;
    if (is_signed) {
        // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return std::nullopt;
        long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        // Negated in 64 bits because 0x80000000 has no positive int; "-1" comes back as
        // 0xFFFFFFFF.
        return UINT(static_cast<int>(v));
    }
    return UINT(value);
}

} // namespace

extern "C" {

KVT_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    // Emptied before the lookup, so a missing item leaves the caller an empty string.
    if (lpString && cchMax > 0) *lpString = 0;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) return 0;
    if (!lpString || cchMax <= 0) return 0;
    return UINT(SendMessageA(item, WM_GETTEXT, WPARAM(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

KVT_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) return FALSE;
    return SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))
               ? TRUE
               : FALSE;
}

KVT_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Cleared first so that each early return reports failure; the 0 returned then could also be a
    // real value.
    if (lpTranslated) *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) return 0;
    int length = int(SendMessageA(item, WM_GETTEXTLENGTH, 0, 0));
    // One more than the length, since the size given to WM_GETTEXT counts the terminator.
    std::string text(size_t(std::max(length, 0)) + 1, '\0');
    int got =
        int(SendMessageA(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    // Cuts the terminator off: parse_number refuses any character left after the number.
    text.resize(size_t(std::clamp(got, 0, length)));
    auto value = parse_number(text, bSigned != FALSE);
    if (!value) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return *value;
}

KVT_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

KVT_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return FALSE;
    // The reply is ignored: TRUE says only that the item exists.
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

KVT_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return 0;
    // A missing item reads the same as BST_UNCHECKED, both being 0.
    return UINT(SendMessageA(item, BM_GETCHECK, 0, 0));
}

KVT_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                     int nIDCheckButton) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Every button whose id lies in the range: checked for the chosen one, cleared otherwise.
    bool found = false;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        if (id < nIDFirstButton || id > nIDLastButton) continue;
        SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == nIDCheckButton;
    }
    // The buttons in the range are already cleared by now: ids 10 to 12 with 20 chosen leaves all
    // three unchecked and returns FALSE.
    if (!found) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return found ? TRUE : FALSE;
}

KVT_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                           LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

KVT_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto state = dialog_state(hDlg);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int cx = int(state->base_units.cx), cy = int(state->base_units.cy);
    // Each edge is scaled by itself, as create_dialog does for controls, so the results line up
    // with them. At a base width of 6, edges 1 and 2 become 2 and 3, one pixel apart, though a
    // width of 1 scaled alone would give 2.
    lpRect->left = scale(lpRect->left, cx, 4);
    lpRect->right = scale(lpRect->right, cx, 4);
    lpRect->top = scale(lpRect->top, cy, 8);
    lpRect->bottom = scale(lpRect->bottom, cy, 8);
    return TRUE;
}

KVT_API LONG WINAPI GetDialogBaseUnits(void) {
    SIZE units = system_base_units();
    // Width in the low word, height in the high word; these are the units create_dialog falls back
    // on when it has no template font.
    return LONG(MAKELONG(units.cx, units.cy));
}

} // extern "C"
