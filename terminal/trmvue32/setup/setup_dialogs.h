// The Setup window's modal dialogs, each editing the working profile and changing it only on
// OK: Display, Keyboard, Emulation and Communications.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <string>
#include <vector>

namespace trmvue32 {

INT_PTR CALLBACK DisplayDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK KbdDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EmulationDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK CommDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The display geometry as the dialog corrects it: each correction with its message (string
// id and the value it was reset to), in the order the dialog shows them.
struct DisplayGeometry {
    int lines;
    int buffer_lines;
    int scroll_rate;
    std::vector<std::pair<UINT, int>> corrections;
};
DisplayGeometry CorrectDisplayGeometry(int lines, int buffer_lines, int scroll_rate);

// The working emulation with the mode-word bits that go with it.
void EmulationApplyModes(SessionProfile& profile, int emulation);

} // namespace trmvue32
