// The facts a presenter is given of a top-level window.
#pragma once

#include "presenter.h"

namespace kvt::user {

// Its class, styles, owner and icon; the track sizes too when `with_track_sizes` (asked of
// the window's procedure with WM_GETMINMAXINFO when it runs on the calling thread).
PresentedWindow presented_window(HWND hwnd, bool with_track_sizes);

} // namespace kvt::user
