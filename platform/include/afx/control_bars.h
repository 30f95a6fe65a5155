// The frame's control bars: the toolbar (buttons for commands, their state following the
// update handlers at idle, tool tips from the commands' strings) and the status bar (the
// message pane and indicator panes such as Caps Lock).
#pragma once

#include "afx/window.h"

#include <span>
#include <string>
#include <vector>

namespace afx {

class FrameWindow;

class ToolBar : public Window {
  public:
    // A child of the frame along its top, with tool tips; the frame lays it out.
    bool create(FrameWindow& frame, UINT id = 0xE800);
    // Buttons for the ids (ID_SEPARATOR: a gap); the n-th button that is not a gap shows the
    // n-th 16x15 image of the bitmap resource, or of `bitmap` when it is given.
    bool set_buttons(std::span<const UINT> ids, UINT bitmap_id, HBITMAP bitmap = nullptr);
    // Each button enabled or checked as its command's update handler says.
    void update_buttons(CmdTarget& target);
    bool visible() const { return IsWindowVisible(hwnd()) != FALSE; }
};

class StatusBar : public Window {
  public:
    bool create(FrameWindow& frame, UINT id = 0xE801);
    // Pane 0 (ID_SEPARATOR) holds messages and stretches; the others show their indicator's
    // name (the id's string, else the standard one) while enabled.
    bool set_indicators(std::span<const UINT> ids);
    void set_pane_text(int index, const std::string& text);
    std::string pane_text(int index) const;
    void update_panes(CmdTarget& target);
    // Pane edges for the bar's present width.
    void layout_panes();
    bool visible() const { return IsWindowVisible(hwnd()) != FALSE; }

  private:
    std::vector<UINT> ids_;
    std::vector<std::string> names_;
    std::vector<int> widths_;
};

} // namespace afx
