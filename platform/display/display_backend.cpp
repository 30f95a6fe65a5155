// The backend choice and make_presenter, the one place the window core asks for a presenter.
#include "display_backend.h"

#include "display/x11/x11_connection.h"
#include "display/x11/x11_screen.h"

#include <cstdlib>
#include <string_view>

namespace kvt::display {

// Settles whether the process shows its windows through X or not at all, and answers the window
// core's display questions accordingly. The choice is a pure function of two strings, made once
// from the environment and then consulted by the other functions here. The screen queries also
// need a working X connection and otherwise report nothing, while presenter creation falls back to
// headless window by window.
Backend choose_backend(const char* kvt_display, const char* display) {
    std::string_view wanted = kvt_display ? kvt_display : "";
    if (wanted == "headless") return Backend::headless;
    bool have_display = display && *display;
    if (wanted == "x11") return have_display ? Backend::x11 : Backend::headless;
    return have_display ? Backend::x11 : Backend::headless;
}

Backend process_backend() {
    // Fixed at the first call: changing either variable afterwards has no effect.
    static const Backend backend =
        choose_backend(std::getenv("KVT_DISPLAY"), std::getenv("DISPLAY"));
    return backend;
}

} // namespace kvt::display

namespace kvt::user {

bool display_screen(RECT* screen, RECT* work_area) {
    if (kvt::display::process_backend() != kvt::display::Backend::x11) return false;
    kvt::display::x11::Connection* connection = kvt::display::x11::Connection::get();
    // A connection can break after the backend was chosen, so it is checked on each call; false
    // tells the caller that no X screen was read.
    if (!connection || connection->broken()) return false;
    return kvt::display::x11::current_screen(screen, work_area);
}

std::vector<POINT> display_window_corners() {
    if (kvt::display::process_backend() != kvt::display::Backend::x11) return {};
    kvt::display::x11::Connection* connection = kvt::display::x11::Connection::get();
    if (!connection || connection->broken()) return {};
    return connection->shown_window_corners();
}

bool display_shows_minimized_windows(bool owned) {
    if (kvt::display::process_backend() != kvt::display::Backend::x11) return false;
    kvt::display::x11::Connection* connection = kvt::display::x11::Connection::get();
    // With a working connection, owned windows always get true; others only when no window manager
    // is running.
    return connection && !connection->broken() && (owned || !connection->has_manager());
}

std::unique_ptr<Presenter> make_presenter(HWND hwnd, const PresentedWindow& window) {
    // A null X presenter sends just this window to headless. The process's backend stays x11, so
    // the next window tries X again.
    if (kvt::display::process_backend() == kvt::display::Backend::x11)
        if (auto presenter = kvt::display::make_x11_presenter(hwnd, window)) return presenter;
    return kvt::display::make_headless_presenter(hwnd);
}

} // namespace kvt::user
