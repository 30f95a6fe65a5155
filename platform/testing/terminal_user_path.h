// Test support for walking a built program as a user does: the program started from a fresh
// root and desktop on a private X server, a window manager the test starts itself, real X
// input through the XTest extension, the program's windows found by their titles, and their
// pixels read back from the server for checks of what is on screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvt::testing {

// A window of the X server, found by (part of) its title.
struct XWindowFound {
    unsigned long id = 0;
    int x = 0, y = 0; // its top-left corner on the screen
    int width = 0, height = 0;
};

// What a window shows: its pixels as 0xRRGGBB, row by row.
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + x]; }
    // How many square blocks of `size` pixels (on a grid from the corner) are pure black: an
    // unpainted surface shows as black.
    int black_blocks(int size) const;
    // The share of the pixels of a rectangle that have exactly this colour.
    double share_of(std::uint32_t colour, int left, int top, int right, int bottom) const;
};

// A PNG that a snapshot wrote, as pixels; empty (0 x 0) when it cannot be read.
ScreenPixels read_png(const std::string& linux_path);

// What every top-level window of the layer shows, whatever its content: a frame that is not
// black at its corner, a caption band in the active or inactive caption colour, and (unless
// black_square is 0, for a window whose content may be black) no square of that many pixels
// left black, that is unpainted. Each fault found, as a readable line.
std::vector<std::string> faults_of_window_look(const ScreenPixels& shown, int black_square = 16);

// One connection to an X server for a test: finding windows, input, pixels.
class XUser {
  public:
    explicit XUser(const std::string& display_name);
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Whether the server has the XTest extension (real input needs it).
    bool has_xtest() const;

    // The first mapped window whose title holds `title_part`, searched through the whole tree.
    std::optional<XWindowFound> find(const std::string& title_part);
    // Polls for such a window until `limit`.
    std::optional<XWindowFound> wait_for(const std::string& title_part,
                                         std::chrono::milliseconds limit);
    // Polls until no such window is mapped; false on the limit.
    bool wait_gone(const std::string& title_part, std::chrono::milliseconds limit);
    // Polls until the window, or one inside it, holds the keyboard focus: a window manager may
    // give a newly mapped window the focus a moment after it shows, and keys typed before go
    // elsewhere.
    bool wait_for_focus(const XWindowFound& window, std::chrono::milliseconds limit);

    // Real input: the pointer moved to a screen point, a left click there, keys by keysym name
    // ("Return", "Tab", "a", "Alt_L"), and text typed key by key (printable ASCII, CR and tab),
    // with Shift where the keyboard map needs it.
    void move_to(int x, int y);
    void click_at(int x, int y);
    void key(const std::string& keysym_name);
    void chord(const std::string& modifier, const std::string& keysym_name);
    void type(const std::string& text);

    // The window's pixels as the server has them.
    ScreenPixels pixels(const XWindowFound& window);

  private:
    void sync();
    void* display_ = nullptr; // Display*
};

// Starts Debian's openbox on the display; -1 when it is not installed or did not come up.
// The caller ends it with stop_process.
pid_t start_window_manager(const std::string& display_name);

// Starts a program with its arguments (no shell) on the display, with KVT_ROOT and
// KVT_DESKTOP set to the given fresh directories; -1 when it could not start.
pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::string& display_name, const std::string& root,
                    const std::string& desktop);

// Ends a process this test started (SIGTERM, then SIGKILL after a bounded wait) and reaps it.
void stop_process(pid_t pid);

// A fresh empty directory (mode 0700) for a program's own root or desktop, removed with the
// object.
class FreshDirectory {
  public:
    explicit FreshDirectory(const std::string& name);
    ~FreshDirectory();
    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace kvt::testing
