// The modeless Setup window: the working profile edited, applied and saved.
#pragma once

namespace trmvue32 {

void SetupCreate();
void SetupDestroy();
// Gives the focus back to the control that had it when the window was last left.
void SetupFocusRemembered();

} // namespace trmvue32
