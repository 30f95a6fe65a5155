// The panel's start and end: resources, the access-list context, one panel per desktop, the
// main frame, and the windows of the log and the queues.
#pragma once

#include "afx/app.h"

namespace lpdpanel {

// False when the program should end at once (a panel already runs, or the command processor
// could not be started). `frame_made`, when given, is called with the main frame before the
// queue windows open (each waits for its worker): what must hold from the first moment the
// servers answer, such as the close on a termination request.
bool start_panel(afx::App& app, int show_command, void (*frame_made)(HWND) = nullptr);
void end_panel();

} // namespace lpdpanel
