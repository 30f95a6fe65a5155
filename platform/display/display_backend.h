// Which display backend shows the process's top-level windows: headless (nothing shown) or
// x11, chosen once per process from KVT_DISPLAY and DISPLAY.
#pragma once

#include "user/presenter.h"

#include <memory>

namespace kvt::display {

enum class Backend { headless, x11 };

// KVT_DISPLAY=headless|x11 decides; unset or unknown, x11 when DISPLAY names a display.
// Either argument may be null (the variable is unset).
Backend choose_backend(const char* kvt_display, const char* display);

// The backend of this process, from the environment at the first call.
Backend process_backend();

std::unique_ptr<kvt::user::Presenter> make_headless_presenter(HWND hwnd);
// What a headless top-level window was asked to show since the last call, oldest first;
// nothing for a window of another backend.
std::vector<kvt::user::HeadlessSend> take_headless_sends(HWND hwnd);
// Null when the X display cannot be opened: the window then falls back to headless.
std::unique_ptr<kvt::user::Presenter> make_x11_presenter(HWND hwnd,
                                                         const kvt::user::PresentedWindow& window);

} // namespace kvt::display
