// The frame's status bar: a message pane that stretches and fixed indicator panes, each shown
// while its update handler enables it.
#include "afx/command_ids.h"
#include "afx/control_bars.h"
#include "afx/frame.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/resource.h"

#include <array>

namespace afx {
namespace {

// Shows a stretching message pane and a row of indicator panes at the bottom of the frame. After
// create, set_indicators fills ids_, names_ and widths_, which run in parallel with one entry per
// pane, and layout_panes turns the widths into edges. On idle, update_panes routes each
// indicator's id as an update, and PaneCmdUI writes the pane's name or clears it according to the
// answer.
struct IndicatorName {
    UINT id;
    const char* name;
};

// Used when the program's string table does not name an indicator.
constexpr std::array<IndicatorName, 4> standard_names{{
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
}};

// The program's string table wins over the standard names; an id found in neither gives an empty
// name.
std::string indicator_name(UINT id) {
    char buffer[256] = {};
    if (LoadStringA(resource_handle(), id, buffer, int(sizeof buffer)) > 0) return buffer;
    for (const IndicatorName& n : standard_names)
        if (n.id == id) return n.name;
    return {};
}

class PaneCmdUI : public CmdUI {
  public:
    PaneCmdUI(StatusBar& bar, int index, UINT id, std::string name)
        : CmdUI(id), bar_(bar), index_(index), name_(std::move(name)) {}

  protected:
    void do_enable(bool on) override {
        std::string text = on ? name_ : std::string();
        if (bar_.pane_text(index_) != text) bar_.set_pane_text(index_, text);
    }
    void do_set_text(std::string_view text) override {
        if (bar_.pane_text(index_) != text) bar_.set_pane_text(index_, std::string(text));
    }

  private:
    StatusBar& bar_;
    int index_;
    std::string name_;
};

} // namespace

bool StatusBar::create(FrameWindow& frame, UINT id) {
    HWND hwnd = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_BOTTOM, 0, 0,
                                0, 0, frame.hwnd(), reinterpret_cast<HMENU>(UINT_PTR(id)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) return false;
    attach(hwnd);
    // The bar must be attached first, because the frame writes its idle message to pane 0 at once.
    frame.attach_bar(*this);
    return true;
}

bool StatusBar::set_indicators(std::span<const UINT> ids) {
    if (ids.empty()) return false;
    ids_.assign(ids.begin(), ids.end());
    names_.clear();
    widths_.clear();
    HDC dc = GetDC(hwnd());
    // The text is measured in the bar's own font, since the DC starts with a different one.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(send(WM_GETFONT)));
    for (UINT id : ids_) {
        std::string name = id == ID_SEPARATOR ? std::string() : indicator_name(id);
        SIZE extent{};
        GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &extent);
        names_.push_back(name);
        widths_.push_back(int(extent.cx) + 12);
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    layout_panes();
    // Runs after the layout, as the panes must exist before they take text. Pane 0 is left to the
    // messages.
    for (size_t i = 1; i < ids_.size(); ++i) set_pane_text(int(i), names_[i]);
    return true;
}

void StatusBar::layout_panes() {
    if (ids_.empty()) return;
    RECT client{};
    GetClientRect(hwnd(), &client);
    std::vector<int> edges(ids_.size());
    int right = client.right - 2;
    // Works from the right, taking each width plus a gap of 2. For a client width of 400 and
    // indicator widths of 40 and 30, the edges start as 324, 366 and 398.
    for (size_t i = ids_.size(); i-- > 1;) {
        edges[i] = right;
        right -= widths_[i] + 2;
    }
    edges[0] = std::max(0, right);
    // An edge of -1 makes the last pane reach the bar's right border.
    edges.back() = -1;
    if (ids_.size() == 1) edges[0] = -1;
    send(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::set_pane_text(int index, const std::string& text) {
    send(SB_SETTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(text.c_str()));
}

std::string StatusBar::pane_text(int index) const {
    // The low word is the text length; the high word holds the drawing style.
    LRESULT length = LOWORD(send(SB_GETTEXTLENGTHA, WPARAM(index)));
    std::string text(size_t(length) + 1, '\0');
    send(SB_GETTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

void StatusBar::update_panes(CmdTarget& target) {
    for (size_t i = 1; i < ids_.size(); ++i) {
        // Separators have no command behind them, so nothing is routed.
        if (ids_[i] == ID_SEPARATOR) continue;
        PaneCmdUI ui(*this, int(i), ids_[i], names_[i]);
        target.route_command(ids_[i], Route::update, &ui);
    }
}

} // namespace afx
