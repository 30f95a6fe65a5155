// The mask cue: the edit control paints itself, then, while it holds no text, the mask is
// drawn over its empty face in the grey of disabled text. A change between empty and not
// empty repaints the whole face, so no part of the cue is left behind a typed character.
#include "controls/mask_cue.h"

#include "win/gdi.h"

#include <unordered_map>

namespace regwiz {

namespace {

struct Cue {
    WNDPROC original = nullptr;
    std::string mask;
    bool empty = true;
};

std::unordered_map<HWND, Cue>& cues() {
    static std::unordered_map<HWND, Cue> by_window;
    return by_window;
}

// The messages after which the edit's text may have changed (asking for its length is a
// message too, so only these are followed by that question).
bool may_change_text(UINT msg) {
    switch (msg) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_REPLACESEL:
    case EM_UNDO:
        return true;
    default:
        return false;
    }
}

bool holds_no_text(HWND edit) {
    return GetWindowTextLengthA(edit) == 0;
}

void draw_cue(HWND edit, const std::string& mask) {
    HDC dc = GetDC(edit);
    if (!dc) return;
    auto font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT face{};
    GetClientRect(edit, &face);
    const int left = LOWORD(SendMessageA(edit, EM_GETMARGINS, 0, 0));
    const int top = face.top + (face.bottom - face.top - metrics.tmHeight) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    TextOutA(dc, face.left + left, top, mask.c_str(), int(mask.size()));
    if (old_font) SelectObject(dc, old_font);
    ReleaseDC(edit, dc);
}

LRESULT CALLBACK MaskCueProc(HWND edit, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto found = cues().find(edit);
    if (found == cues().end()) return DefWindowProcA(edit, msg, wparam, lparam);
    const WNDPROC original = found->second.original;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(original));
        cues().erase(found);
        return CallWindowProcA(original, edit, msg, wparam, lparam);
    }
    const LRESULT result = CallWindowProcA(original, edit, msg, wparam, lparam);
    // The procedure may have ended the window's entry (a destroy from inside the call).
    found = cues().find(edit);
    if (found == cues().end()) return result;
    Cue& cue = found->second;
    if (msg == WM_PAINT) {
        if (cue.empty) draw_cue(edit, cue.mask);
    } else if (may_change_text(msg)) {
        if (const bool empty = holds_no_text(edit); empty != cue.empty) {
            cue.empty = empty;
            InvalidateRect(edit, nullptr, TRUE);
        }
    }
    return result;
}

} // namespace

void show_mask_while_empty(HWND edit, std::string mask) {
    if (!edit || mask.empty() || cues().contains(edit)) return;
    Cue cue;
    cue.mask = std::move(mask);
    cue.empty = holds_no_text(edit);
    cue.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
    cues()[edit] = std::move(cue);
    SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(&MaskCueProc));
    InvalidateRect(edit, nullptr, TRUE);
}

} // namespace regwiz
