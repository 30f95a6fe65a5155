// Presenter: where a top-level window appears — an X window, or nothing at all under the
// headless backend. The window core tells it what changed, with the facts it needs to show the
// window as values; it never calls back. What the display has to report goes inward through
// display_inbound.h.
#pragma once

#include "icons.h"
#include "win/types.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace kvt::user {

// What a display needs to know of a top-level window to show it, taken when the window is
// made and each time it is shown or placed.
struct PresentedWindow {
    std::string class_name;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND owner = nullptr; // the top-level window it stays with
    IconPtr icon;         // its class's icon, else its owner's, else the program's
    // The track sizes a window with a sizing border allows (its WM_GETMINMAXINFO answer);
    // known only while it is shown.
    POINT min_track{};
    POINT max_track{};
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    virtual void show(const PresentedWindow& window) = 0;
    virtual void hide() = 0;
    virtual void move(const RECT& window_rect, const PresentedWindow& window) = 0;
    // Whether showing the window or placing it at `window_rect` needs its track sizes in the
    // PresentedWindow (asking for them sends the window WM_GETMINMAXINFO): a display whose
    // window manager enforces them says so.
    virtual bool wants_track_sizes(const RECT& window_rect, bool showing, bool minimized) const {
        (void)window_rect;
        (void)showing;
        (void)minimized;
        return false;
    }
    // The surface's pixels inside `dirty` (window coordinates) are ready to be shown.
    virtual void present(cairo_surface_t* surface, const RECT& dirty) = 0;
    // The same for a few rectangles at once, sent as one batch.
    virtual void present_parts(cairo_surface_t* surface, std::span<const RECT> parts) {
        for (const RECT& part : parts) present(surface, part);
    }
    // The surface's pixels inside `moved` (window coordinates, where they land) have moved
    // by (dx, dy): a display that keeps what it shows moves its own copy the same way.
    virtual void scroll(cairo_surface_t* surface, std::span<const RECT> moved, int dx, int dy) {
        (void)dx;
        (void)dy;
        present_parts(surface, moved);
    }
    virtual void set_title(std::string_view title) = 0;
    // Above or below every other top-level window shown; a display without stacking of its
    // own ignores them.
    virtual void raise() {}
    virtual void lower() {}
    // The window became the active one: the display's keyboard goes to it.
    virtual void activate() {}
    // The pointer over the window shows the cursor SetCursor chose: a system shape, or for
    // PointerShape::none the cursor's own image (`image`, kept by its handle).
    virtual void show_cursor(PointerShape, HCURSOR, const IconPtr& image) { (void)image; }
};

// The backend's presenter for a new top-level window.
std::unique_ptr<Presenter> make_presenter(HWND hwnd, const PresentedWindow& window);

// The screen and its work area (the screen less what panels reserve) as the display has them;
// false when it has none of its own (headless), where platform.ini sizes the screen.
bool display_screen(RECT* screen, RECT* work_area);

// Whether the display shows a minimised top-level window on the screen itself (as a small
// caption the user restores), for want of a window manager that iconifies it, or because the
// window is owned (a manager iconifies a transient window's owner along with it, and would
// take the program's main window away with a tool window); false where a manager takes it,
// or the display shows nothing.
bool display_shows_minimized_windows(bool owned);

// The top-left corners of the windows the display shows, every program's (none headless):
// where a window placed by default should not stand as well.
std::vector<POINT> display_window_corners();

// What the headless backend remembers of a window, for tests.
struct HeadlessState {
    bool shown = false;
    RECT rect{};
    int presents = 0;
};

// One thing a headless window was asked to show: pixels sent (dx = dy = 0) or moved.
struct HeadlessSend {
    std::vector<RECT> parts; // window coordinates
    bool moved = false;
    int dx = 0;
    int dy = 0;
};

} // namespace kvt::user
