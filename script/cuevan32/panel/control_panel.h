// The control panel across the top of the frame: Cancel, Pause, Continue and Step, and the
// status line. The buttons only set the run flags that the running script polls.
#pragma once

#include "win/user.h"

#include <string_view>

namespace cuevan {

INT_PTR CALLBACK ButtonProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);

// Enables Pause, Continue and Step as the run flags say: all three off while no script runs;
// Continue instead of Pause while the script is paused or in step mode.
void UpdatePanelButtons();
void SetPanelStatus(std::string_view text);

// Cancel: the stop request set, pause and step mode cleared, the panel back to "Idle".
void StopScript();

} // namespace cuevan
