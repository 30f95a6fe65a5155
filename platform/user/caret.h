// What the rest of the window core asks of the thread's caret.
#pragma once

#include "win/types.h"

namespace kvt::user {

// Whether the caret is showing now in the window.

// Destroys the caret when the window owns it: a destroyed window takes its caret with it.
void destroy_caret_of(HWND hwnd);

} // namespace kvt::user
