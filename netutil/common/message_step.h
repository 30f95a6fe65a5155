// One step of the message pump that the clients' request loops run between socket attempts, so
// the window and its Cancel stay alive while a request is under way.
#pragma once

#include "win/user.h"

namespace netutil {

// Dispatches one waiting message, if any, after offering it to `translate` (the program's
// accelerators and form). A quit message is posted again for the main loop and sets `cancelled`.
void dispatch_one_message(bool& cancelled, bool (*translate)(MSG&));

} // namespace netutil
