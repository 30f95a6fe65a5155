// The records of the character-set window and its three panes, shared by the frame's and the
// panes' procedures.
#pragma once

#include "windows/charset_layout.h"
#include "windows/mapper_ids_b.h"
#include "windows/mapper_state_b.h"

namespace kbdlay32 {

inline constexpr char frame_property[] = "CodePage";
inline constexpr int help_charset_active = 700;
inline constexpr int help_charset_config = 415;

// The frame's record (property "CodePage").
struct CharSetFrame {
    LPKEYMAPRECORD record;
    WindowSlot* slot;
    int mode; // 0 Active, 1 Config
    int right_wanted;
    HWND c0_pane, left_pane, right_pane;
    HWND active_pane;
    RECT window_rect;
    int show_state; // 1 normal, 2 minimised
    BOOL dragging;
    int cell_width, c0_cell_width, cell_height;
    BOOL three_panes;
    BOOL help_pending; // F1 pressed on a menu item: its command opens help instead
    int help_context;  // what F1 opens in Config mode
    BOOL counted;      // counted among the open mapper windows
};

// A pane's record (property "C0CS", "LeftCS" or "RightCS").
struct CharSetPaneRecord {
    LPKEYMAPRECORD record;
    WindowSlot* slot;
    int mode;
    int selected;
    LPBYTE table; // the host-to-PC table the pane shows; none for the C0 pane
    CharSetPane pane;
    int cell_width, cell_height, cell_count;
};

const char* PaneProperty(CharSetPane pane);

inline HLOCAL FrameHandle(HWND frame) {
    return static_cast<HLOCAL>(GetPropA(frame, frame_property));
}
inline HLOCAL PaneHandle(HWND pane, CharSetPane which) {
    return static_cast<HLOCAL>(GetPropA(pane, PaneProperty(which)));
}

// Makes a pane over its record (the pane owns the record from then on); 0 on failure.
HWND CreateCharSetPane(HWND frame, const CharSetFrame& frame_record, CharSetPane which,
                       const RECT& where);
// Lets a pane know the window's mode.
void SetPaneMode(HWND pane, CharSetPane which, int mode);

} // namespace kbdlay32
