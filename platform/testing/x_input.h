// Driving programs on a test's private X server from outside, as a user does: finding their
// top-level windows by title, and real pointer and key events through the XTest extension.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kvt::testing {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// How a window's title is matched: from its start, anywhere in it, or whole (a program's
// message box that carries the title its main window begins with).
enum class TitleMatch { begins, contains, exact };

class XInput {
  public:
    // Connects to the display (":N"); connected() says whether it worked.
    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Whether the server has the XTest extension, which real input needs.
    bool has_xtest() const;

    // A shown top-level window whose title begins with (or contains) `title` (the client
    // window, below any frame of a window manager), polled for at most `bound`; 0 when none
    // appeared.
    unsigned long wait_for_window(const std::string& title, std::chrono::milliseconds bound,
                                  TitleMatch match = TitleMatch::begins);
    // Whether a shown window with such a title exists now.
    bool has_window(const std::string& title, TitleMatch match = TitleMatch::begins);
    // Polls until nothing of a window with such a title is on the screen: neither a shown
    // window nor the frame a window manager put around one that wait_for_window found (a
    // manager that is slow to take down the frame of a window just closed leaves it over the
    // windows below, and clicks there reach the frame). False when one is still there at
    // `bound`.
    bool wait_gone(const std::string& title, std::chrono::milliseconds bound,
                   TitleMatch match = TitleMatch::begins);
    // Whether the keyboard focus is in the window (on it or a window inside it), polled for at
    // most `bound`: keys sent before a newly shown window has it go elsewhere.
    bool wait_for_focus(unsigned long window, std::chrono::milliseconds bound);
    // The window's area on the screen.
    ScreenRect area(unsigned long window);
    // The window on the screen that holds it: the window manager's frame, or the window itself
    // without a manager.
    unsigned long frame_of(unsigned long window);

    void move_pointer(int x, int y);
    // A click is over once the server has taken its release: a window manager that focuses
    // on a click holds the pointer (and the release) until it has focused and raised the
    // window, and input sent meanwhile would overtake the click.
    void click(int x, int y, int button = 1);
    // Two clicks in a row, over once the server has taken the second release.
    void double_click(int x, int y);
    // The left button pressed at one point, the pointer moved to another in a few steps while
    // it is held, and released there: a selection or a sizing by the mouse. With a watched
    // area, each step waits (bounded) until the area shows its effect, as a hand would. Over,
    // as a click is, once the server has taken the release.
    void drag(int from_x, int from_y, int to_x, int to_y, const ScreenRect* watch = nullptr);
    // A key by its X keysym name ("Return", "Tab", "F6", "a"), with Alt, Control or Shift held.
    void key(const std::string& keysym, bool alt = false, bool control = false, bool shift = false);
    // Text of printable ASCII characters, CR (Return) and tab, key by key (Shift where the
    // character needs it).
    // With a watched area, each key waits (bounded) until the area shows its effect, so that a
    // program that reorders quickly following keys still sees them one by one.
    void type(const std::string& text, const ScreenRect* watch = nullptr);
    // key, then the same wait for its effect on the watched area.
    void key_seen(const std::string& keysym, const ScreenRect& watch, bool alt = false);
    // A key pressed and kept down, as a hand holds it, until release_key lets it go; the
    // server repeats it meanwhile as it repeats a held key of a keyboard.
    void press_key(const std::string& keysym);
    void release_key(const std::string& keysym);
    // Polls until the server has repeated a held key `count` times to the windows (those the
    // keyboard focus may be in meanwhile: a manager may focus a window that has just opened),
    // counted from this call; false when fewer repeats came by `bound`.
    bool wait_for_repeats(const std::vector<unsigned long>& windows, int count,
                          std::chrono::milliseconds bound);

    // Destroys a window of another client, as a crashing window manager or a user's tool can:
    // over once the server has done it.
    void destroy_window(unsigned long window);

    // The display connection (an X Display*), for the screenshot helpers.
    void* display() const { return display_; }

  private:
    void key_edge(const std::string& keysym, bool down); // a key pressed or let go
    std::string pixels_of(const ScreenRect& area);
    void wait_for_change(const ScreenRect& area, const std::string& before);
    unsigned long find(unsigned long under, const std::string& title, TitleMatch match);
    bool frame_shown(const std::string& title, TitleMatch match);
    bool buttons_up();
    void wait_for_buttons_up();
    void sync();
    void* display_ = nullptr;
    // The windows wait_for_window found, by their title then, and the frames that held them.
    struct Framed {
        std::string title;
        unsigned long window;
        unsigned long frame;
    };
    std::vector<Framed> frames_;
};

} // namespace kvt::testing
