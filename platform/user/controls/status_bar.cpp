// The "msctls_statusbar32" class: a bar along the bottom of its parent with text panes (the
// right edge of each set by SB_SETPARTS, -1 reaching the bar's end) or one simple pane that
// covers them while a menu prompt is shown, and SB_* to set and read them.
#include "control.h"
#include "win/commctrl.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kvt::user::controls {
namespace {

// Keeps a row of text panes along the bottom edge of the parent's client area and draws them, or a
// single pane in their place. Panes and their right edges live in two vectors that must stay the
// same length, as pane_rect uses one index for both; SB_SETPARTS changes them together. Messages
// alter this state and invalidate the bar, and paint asks pane_rect for each position. Whatever
// affects the height goes through fit_to_parent, which moves the window itself.
constexpr int max_parts = 256;

struct Pane {
    std::string text;
    WORD type = 0; // SBT_* drawing type
};

class StatusBar {
  public:
    StatusBar(HWND hwnd, const CREATESTRUCTA&) : hwnd_(hwnd), panes_(1) {}
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    // The minimum is a floor for the whole bar, padding included: a font 13 high gives 21, and a
    // minimum of 30 then wins.
    int height() const { return std::max(min_height_, font_metrics(font()).height + 8); }
    HFONT font() const { return font_ ? font_ : default_font(); }
    void fit_to_parent();
    RECT pane_rect(int index) const;
    void paint();
    LRESULT set_text(WPARAM wparam, const char* text);
    LRESULT get_text(const Pane* pane, char* buffer) const;
    // The unsigned index needs only an upper check; null means there is no such pane.
    const Pane* pane_at(WPARAM index) const {
        return index < panes_.size() ? &panes_[index] : nullptr;
    }

    HWND hwnd_;
    HFONT font_ = nullptr;
    std::vector<Pane> panes_;
    std::vector<int> edges_{-1};
    Pane simple_;
    bool is_simple_ = false;
    int min_height_ = 0;
};

void StatusBar::fit_to_parent() {
    DWORD style = style_of(hwnd_);
    // With either style the owner places the bar, and its size is left alone.
    if (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) return;
    HWND parent = GetParent(hwnd_);
    RECT client{};
    if (!parent || !GetClientRect(parent, &client)) return;
    int h = height();
    SetWindowPos(hwnd_, nullptr, 0, client.bottom - h, client.right, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Edges {100, 200, -1} in a client 300 wide give panes 0 to 100, 102 to 200 and 202 to 300. If the
// client shrinks to 150, the second ends at 150 and the third becomes empty at 202, since the
// right side never falls below the left. In simple mode the index is ignored.
RECT StatusBar::pane_rect(int index) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (is_simple_) return {0, 2, client.right, client.bottom};
    int left = index == 0 ? 0 : edges_[size_t(index - 1)] + 2;
    int right = edges_[size_t(index)];
    if (right < 0 || right > client.right) right = client.right;
    return {left, 2, std::max(left, right), client.bottom};
}

void StatusBar::paint() {
    PaintScope paint(hwnd_, font());
    HDC dc = paint.dc();
    HBRUSH face = system_brush(COLOR_BTNFACE);
    RECT client = paint.client();
    FillRect(dc, &client, face);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    auto draw = [&](const Pane& pane, RECT r) {
        if (!(pane.type & SBT_NOBORDERS))
            DrawEdge(dc, &r, (pane.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        // The text keeps three pixels from each side. DT_NOPREFIX shows an ampersand as itself.
        RECT text = {r.left + 3, r.top, r.right - 3, r.bottom};
        DrawTextA(dc, pane.text.c_str(), int(pane.text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    };
    if (is_simple_) {
        draw(simple_, pane_rect(0));
        return;
    }
    for (size_t i = 0; i < panes_.size(); ++i) draw(panes_[i], pane_rect(int(i)));
}

// The low byte of wparam picks the pane and the next byte holds the drawing type: 0x0201 means
// pane 1 with SBT_POPOUT. SB_SIMPLEID reaches the simple pane even while it is not shown. A null
// text clears the pane.
LRESULT StatusBar::set_text(WPARAM wparam, const char* text) {
    UINT index = LOBYTE(LOWORD(wparam));
    Pane* pane = index == SB_SIMPLEID ? &simple_ : index < panes_.size() ? &panes_[index] : nullptr;
    if (!pane) return FALSE;
    pane->text = text ? text : "";
    pane->type = WORD(wparam & 0xFF00);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return TRUE;
}

// SB_GETTEXT's answer: the length in the low word, the drawing type in the high word.
LRESULT StatusBar::get_text(const Pane* pane, char* buffer) const {
    if (!pane) return 0;
    // The terminator is copied too, so the buffer needs one character more than SB_GETTEXTLENGTHA
    // reports.
    if (buffer) std::copy_n(pane->text.c_str(), pane->text.size() + 1, buffer);
    return MAKELONG(WORD(pane->text.size()), pane->type);
}

LRESULT StatusBar::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        fit_to_parent();
        return 0;
    case WM_SIZE:
        // The parent passes its own WM_SIZE on; the bar then takes its place again.
        fit_to_parent();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wparam);
        fit_to_parent();
        if (LOWORD(lparam)) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT:
        // The window keeps its own copy for GetWindowTextA, then pane 0 shows the text with
        // drawing type 0.
        DefWindowProcA(hwnd_, message, wparam, lparam);
        return set_text(0, reinterpret_cast<const char*>(lparam));
    case WM_NCHITTEST:
        return HTCLIENT;
    case SB_SETTEXTA:
        return set_text(wparam, reinterpret_cast<const char*>(lparam));
    case SB_GETTEXTA:
        return get_text(pane_at(wparam), reinterpret_cast<char*>(lparam));
    case SB_GETTEXTLENGTHA: {
        const Pane* pane = pane_at(wparam);
        return pane ? MAKELONG(WORD(pane->text.size()), pane->type) : 0;
    }
    case SB_SETPARTS: {
        auto* edges = reinterpret_cast<const int*>(lparam);
        if (wparam == 0 || wparam > max_parts || !edges) return FALSE;
        // Copies the caller's edges. Panes that remain keep their text, and added ones start
        // empty.
        edges_.assign(edges, edges + wparam);
        panes_.resize(wparam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* out = reinterpret_cast<int*>(lparam);
        if (out)
            for (size_t i = 0; i < std::min<size_t>(wparam, edges_.size()); ++i) out[i] = edges_[i];
        // The full count is returned however few edges were copied, so a null pointer can be used
        // to ask for it.
        return LRESULT(edges_.size());
    }
    case SB_GETBORDERS: {
        auto* out = reinterpret_cast<int*>(lparam);
        if (!out) return FALSE;
        // These figures must match pane_rect: no margin at the left, two pixels above, two between
        // panes.
        out[0] = 0;
        out[1] = 2;
        out[2] = 2;
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        min_height_ = int(wparam);
        fit_to_parent();
        return 0;
    case SB_SIMPLE:
        // The panes keep their texts meanwhile and reappear when simple mode ends.
        is_simple_ = wparam != 0;
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE:
        return is_simple_;
    case SB_GETRECT: {
        auto* out = reinterpret_cast<RECT*>(lparam);
        if (!out || (!is_simple_ && wparam >= panes_.size())) return FALSE;
        *out = pane_rect(int(wparam));
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

// A change of size redraws the whole bar, because an edge of -1 and the vertical centring follow
// the client area.
ClassAtLoad register_at_load(STATUSCLASSNAMEA, control_proc<StatusBar>, CS_HREDRAW | CS_VREDRAW);

} // namespace
} // namespace kvt::user::controls
