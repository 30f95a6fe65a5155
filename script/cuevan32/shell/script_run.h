// One script run from start to end, the message pump of every wait, and the clean-up that
// runs once per process.
#pragma once

#include "win/user.h"

#include <string>

namespace cuevan {

// Runs the script file to its end, its failure or a Cancel; 0 when it reached its end.
int RunScript(HWND frame, const std::string& path);

// The terminal ended the conversation or died: the run stops where it is (a command line's
// run then ends the program) and the Trace window, when open, says why.
void EndRunForLostTerminal();

// Dispatches every waiting message; a WM_QUIT becomes WM_SCRIPT_QUIT to the frame.
void PumpMessages();

// The first call stops the script, ends the DDE conversation and destroys the frame's
// children; it returns 0. Later calls do nothing and return 1.
int CleanUpScriptProcessor();

// Hands one message to the MDI system keys, then to the frame's accelerators, else
// translates and dispatches it.
void DispatchProcessorMessage(MSG& message);

} // namespace cuevan
