// A termination request (SIGTERM) closes the panel as its Close would: the servers are stopped
// and the placement kept, instead of the process vanishing with its servers left running.
#pragma once

#include "win/types.h"

namespace lpdpanel {

void close_on_terminate(HWND frame);

} // namespace lpdpanel
