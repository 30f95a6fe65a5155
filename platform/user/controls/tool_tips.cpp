// The "tooltips_class32" class: a small pop-up that names the tool under the mouse. Tools are
// rectangles of windows (or whole windows with TTF_IDISHWND); the tool's window relays its
// mouse messages with TTM_RELAYEVENT; after a pause on one tool the tip shows its text, asked
// of the tool's window with TTN_GETDISPINFOA when the text is LPSTR_TEXTCALLBACKA.
#include "control.h"
#include "win/commctrl.h"
#include "win/resource.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kvt::user::controls {
namespace {

// Shows a small text window beside the pointer once it has been on a registered tool for a while.
// Mouse messages relayed by the tools' windows reach relay, which finds the tool, records it in
// current_ and starts a timer; the timer leads to show, which gets the text, sizes the window and
// reveals it. The shown text travels to paint as the window's own text. current_ is an index into
// tools_ or -1, so removing a tool must correct it.
constexpr UINT_PTR show_timer = 1;
// The pause runs from entering a tool. Moves within the same tool do not restart it, as relay
// returns early for them.
constexpr UINT show_delay_ms = 500;

// The pair of hwnd and id identifies a tool. With TTF_IDISHWND, id is itself the handle of the
// window that forms the tool, and rect is not used for finding it.
struct Tool {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    RECT rect{};
    bool callback = false;
    std::string text;
    LPARAM lparam = 0;
};

class ToolTips {
  public:
    ToolTips(HWND hwnd, const CREATESTRUCTA&) : hwnd_(hwnd) {}
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    // The result points into tools_, so it must not be kept across an addition or removal.
    Tool* find(const TOOLINFOA* info) {
        if (!info) return nullptr;
        for (Tool& t : tools_)
            if (t.hwnd == info->hwnd && t.id == info->uId) return &t;
        return nullptr;
    }
    int tool_at(HWND window, POINT pt) const;
    std::string text_of(const Tool& tool);
    void relay(const MSG& msg);
    void show();
    void pop();
    void paint();

    HWND hwnd_;
    std::vector<Tool> tools_;
    int current_ = -1; // the tool under the mouse
    bool active_ = true;
    // Screen position of the last relayed move, kept because the timer message that leads to show
    // carries none.
    POINT last_screen_{};
};

// The first match in order of addition wins where tools overlap. PtInRect leaves out the right and
// bottom edges: a rectangle from 0 to 23 holds x = 22 but not 23.
int ToolTips::tool_at(HWND window, POINT pt) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        const Tool& t = tools_[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == window) return int(i);
        } else if (t.hwnd == window && PtInRect(&t.rect, pt)) {
            return int(i);
        }
    }
    return -1;
}

std::string ToolTips::text_of(const Tool& tool) {
    if (!tool.callback) return tool.text;
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = hwnd_;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_GETDISPINFOA;
    info.uFlags = tool.flags;
    info.lParam = tool.lparam;
    SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    // The owner may answer with a pointer, with a resource id and its module, or by filling
    // szText. Since info starts zeroed, a null lpszText means that szText is the answer.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA) {
        if (info.hinst && IS_INTRESOURCE(info.lpszText)) {
            char buffer[256] = {};
            LoadStringA(info.hinst, UINT(reinterpret_cast<UINT_PTR>(info.lpszText)), buffer,
                        int(sizeof buffer));
            return buffer;
        }
        return info.lpszText;
    }
    // An owner that fills the array to its last character leaves no terminator, so one is forced.
    info.szText[sizeof info.szText - 1] = 0;
    return info.szText;
}

void ToolTips::relay(const MSG& msg) {
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        // The casts keep the sign: with the mouse captured, a point left of the window can arrive
        // as 0xFFFB, which is -5.
        POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
        int tool = tool_at(msg.hwnd, pt);
        last_screen_ = pt;
        ClientToScreen(msg.hwnd, &last_screen_);
        if (tool == current_) return;
        // pop must run before current_ changes, as its TTN_POP goes to the tool that was showing.
        pop();
        current_ = tool;
        if (tool >= 0 && active_) SetTimer(hwnd_, show_timer, show_delay_ms, nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // current_ stays as it is, so the tip does not return until the pointer has left this
        // tool.
        pop();
        return;
    default:
        return;
    }
}

void ToolTips::show() {
    // SetTimer repeats until stopped, and one tip is wanted for each pause.
    KillTimer(hwnd_, show_timer);
    if (current_ < 0 || !active_) return;
    std::string text = text_of(tools_[size_t(current_)]);
    if (text.empty()) return;
    SetWindowTextA(hwnd_, text.c_str());
    SIZE extent{};
    {
        MeasureScope measure(hwnd_, default_font());
        extent.cx = text_width(measure.dc(), text);
        extent.cy = font_metrics(default_font()).height;
    }
    // Below and to the right of the pointer, as a tip does not hide what it names.
    SetWindowPos(hwnd_, HWND_TOPMOST, last_screen_.x + 2, last_screen_.y + 20, extent.cx + 8,
                 extent.cy + 4, SWP_NOACTIVATE);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    NMHDR header{hwnd_, tools_[size_t(current_)].id, TTN_SHOW};
    SendMessageA(tools_[size_t(current_)].hwnd, WM_NOTIFY, header.idFrom,
                 reinterpret_cast<LPARAM>(&header));
}

void ToolTips::pop() {
    // Stopped even when nothing is visible, which cancels a tip still waiting for its pause.
    KillTimer(hwnd_, show_timer);
    if (!IsWindowVisible(hwnd_)) return;
    ShowWindow(hwnd_, SW_HIDE);
    if (current_ >= 0) {
        NMHDR header{hwnd_, tools_[size_t(current_)].id, TTN_POP};
        SendMessageA(tools_[size_t(current_)].hwnd, WM_NOTIFY, header.idFrom,
                     reinterpret_cast<LPARAM>(&header));
    }
}

void ToolTips::paint() {
    PaintScope paint(hwnd_, default_font());
    HDC dc = paint.dc();
    RECT r = paint.client();
    FillRect(dc, &r, system_brush(COLOR_INFOBK));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    char text[256] = {};
    int length = GetWindowTextA(hwnd_, text, int(sizeof text));
    // Takes back the padding show added: a text of 60 by 13 gets a window of 68 by 17, and inner
    // is 60 by 13 again.
    RECT inner{r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
    DrawTextA(dc, text, length, &inner, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_VCENTER);
}

LRESULT ToolTips::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_NCHITTEST:
        // Lets the mouse through to the window beneath, so the tip does not take the moves itself.
        return HTTRANSPARENT;
    case WM_TIMER:
        if (wparam == show_timer) show();
        return 0;
    case TTM_ACTIVATE:
        active_ = wparam != 0;
        if (!active_) pop();
        return 0;
    case TTM_ADDTOOLA: {
        auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
        // A second tool with the same window and id is refused; the toolbar relies on this answer
        // when recording its tools.
        if (!info || find(info)) return FALSE;
        Tool tool;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.flags = info->uFlags;
        tool.rect = info->rect;
        tool.lparam = info->lParam;
        // LPSTR_TEXTCALLBACKA is a marker and not an address, so it must be recognised before the
        // text is read.
        tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
        if (!tool.callback && info->lpszText) {
            if (info->hinst && IS_INTRESOURCE(info->lpszText)) {
                char buffer[256] = {};
                LoadStringA(info->hinst, UINT(reinterpret_cast<UINT_PTR>(info->lpszText)), buffer,
                            int(sizeof buffer));
                tool.text = buffer;
            } else {
                tool.text = info->lpszText;
            }
        }
        tools_.push_back(std::move(tool));
        return TRUE;
    }
    case TTM_DELTOOLA: {
        Tool* tool = find(reinterpret_cast<const TOOLINFOA*>(lparam));
        if (!tool) return 0;
        auto index = tool - tools_.data();
        // For the current tool, pop runs while its entry still exists, as the notice needs it. For
        // an earlier one the index moves down with the vector: with current_ at 3, deleting tool 1
        // makes it 2.
        if (index == current_) {
            pop();
            current_ = -1;
        } else if (index < current_) {
            --current_;
        }
        tools_.erase(tools_.begin() + index);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
        if (Tool* tool = find(info)) tool->rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
        if (Tool* tool = find(info)) {
            // Only the stored text changes; a tip already visible keeps its words until show runs
            // again.
            tool->callback = info->lpszText == LPSTR_TEXTCALLBACKA;
            tool->text = tool->callback || !info->lpszText ? "" : info->lpszText;
        }
        return 0;
    }
    case TTM_GETTEXTA: {
        // The caller's buffer must hold 80 characters, as the tool texts are no longer.
        auto* info = reinterpret_cast<TOOLINFOA*>(lparam);
        Tool* tool = find(info);
        if (!tool || !info->lpszText) return 0;
        copy_text(text_of(*tool), info->lpszText, 80);
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return LRESULT(tools_.size());
    case TTM_RELAYEVENT:
        if (auto* msg = reinterpret_cast<const MSG*>(lparam)) relay(*msg);
        return 0;
    case TTM_POP:
        pop();
        return 0;
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

// CS_SAVEBITS asks the system to keep the pixels under the tip, so hiding it seldom makes other
// windows repaint.
ClassAtLoad register_at_load(TOOLTIPS_CLASSA, control_proc<ToolTips>, CS_SAVEBITS);

} // namespace
} // namespace kvt::user::controls
