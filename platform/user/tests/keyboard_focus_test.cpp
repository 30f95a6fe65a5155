// Which window holds the keyboard, from sequences of the server's focus events and the core's
// activations played against a made-up server and core: the active window and the server's
// focus each sequence must end with, with a manager or none, stale events, requests the
// server ignores (by its own word or for their time), windows that go and windows another
// client destroyed, shown again by a replacement.
#include "display/x11/keyboard_focus.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

using kvt::display::x11::KeyboardFocus;
using kvt::display::x11::XServerTime;
using kvt::display::x11::XWindowId;

namespace {

// Windows of the program, and others'.
constexpr XWindowId main_window = 1, second = 2, owner = 3, dialog = 4;
constexpr XWindowId other_program = 50; // a window of another program of the suite
constexpr XWindowId foreign = 99;       // a window of a program outside the suite

// Event serials: from before any request the layer made, or after all of them.
constexpr unsigned long old_serial = 1, new_serial = 1'000'000;

// The server and the window core as the focus sees them: one thread, every window of ours
// on it.
class MadeUpDisplay final : public KeyboardFocus::Site {
  public:
    bool manager = false;
    XWindowId server = 0; // where the server has the keyboard
    XWindowId active = 0; // what the core has active
    std::set<XWindowId> disabled, not_viewable;
    std::vector<XWindowId> stacking{other_program}; // the suite's windows shown, bottom up
    bool ignore_next_request = false;
    // The server's clock and the time of its last focus change: a request stamped earlier than
    // that change is refused, one stamped 0 (CurrentTime) never.
    XServerTime now = 1000, last_change = 0;
    KeyboardFocus* focus = nullptr;

    bool has_manager() override { return manager; }
    XWindowId server_focus() override { return server; }
    bool can_take_focus(XWindowId w) override { return !not_viewable.contains(w); }
    unsigned long set_focus(XWindowId w, XServerTime time, bool, XWindowId) override {
        if (!ignore_next_request && (time == 0 || time >= last_change)) {
            server = w;
            last_change = time == 0 ? ++now : time;
        }
        ignore_next_request = false;
        return ++serial_;
    }
    bool on_window_thread(XWindowId w) override { return w < other_program; }
    bool enabled(XWindowId w) override { return !disabled.contains(w); }
    XWindowId active_of_thread(XWindowId) override { return active; }
    // As the core does: its activation asks the display for the keyboard.
    void activate(XWindowId w) override {
        active = w;
        focus->activate_requested(w);
    }
    void deactivate() override { active = 0; }
    XWindowId next_program_window(XWindowId gone) override {
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (*it != gone) return *it;
        return 0;
    }

  private:
    unsigned long serial_ = 100;
};

enum class Op {
    core_activates,      // the core makes the window active
    server_moves,        // another client puts the keyboard on the window (0: nowhere)
    server_ignores_next, // the server ignores the layer's next request (its time is too old)
    focus_in,            // the server's events, with the step's serial and mode
    focus_out,
    batch_ends,
    offered, // the manager offers the window the focus
    clicked,
    mapped,   // the window became viewable and the server says it was mapped
    hidden,   // not viewable
    disable,  // the core disables the window (a modal dialog's owner)
    gone,     // the window is destroyed
    input,    // the program sees a key of the user's, stamped with the server's time
    unmapped, // the window is hidden: the server takes a keyboard it held to no window
    replaced, // another client destroyed it: replaced_by(window) shows it, not viewable yet
};

// The X window that takes the place of one another client destroyed.
constexpr XWindowId replaced_by(XWindowId w) {
    return w + 10;
}

struct Step {
    Op op;
    XWindowId window = 0;
    unsigned long serial = new_serial;
    int mode = NotifyNormal;
};

struct Case {
    std::string name;
    bool manager;
    std::vector<Step> steps;
    XWindowId active; // what the core must end with active
    XWindowId server; // and where the server must have the keyboard
};

void play(MadeUpDisplay& display, KeyboardFocus& focus, const Step& step) {
    switch (step.op) {
    case Op::core_activates:
        display.activate(step.window);
        break;
    case Op::server_moves:
        display.server = step.window;
        break;
    case Op::server_ignores_next:
        display.ignore_next_request = true;
        break;
    case Op::focus_in:
        focus.focus_in(step.window, step.serial, step.mode, NotifyNonlinear);
        break;
    case Op::focus_out:
        focus.focus_out(step.window, step.serial, step.mode, NotifyNonlinear);
        break;
    case Op::batch_ends:
        focus.end_of_batch();
        break;
    case Op::offered:
        focus.offered(step.window, 0);
        break;
    case Op::clicked:
        focus.clicked(step.window, 0);
        break;
    case Op::mapped:
        display.not_viewable.erase(step.window);
        focus.became_viewable(step.window);
        break;
    case Op::hidden:
        display.not_viewable.insert(step.window);
        break;
    case Op::disable:
        display.disabled.insert(step.window);
        break;
    case Op::input:
        focus.input_at(++display.now);
        break;
    case Op::unmapped:
        focus.window_hiding(step.window);
        display.not_viewable.insert(step.window);
        std::erase(display.stacking, step.window);
        // A reverted focus leaves the server's last focus change time as it was.
        if (display.server == step.window) display.server = 0;
        break;
    case Op::replaced:
        display.not_viewable.insert(replaced_by(step.window));
        focus.window_replaced(step.window, replaced_by(step.window));
        break;
    case Op::gone:
        // The server took the window down: a keyboard it held goes nowhere.
        if (display.server == step.window) display.server = 0;
        std::erase(display.stacking, step.window);
        if (display.active == step.window) display.active = 0;
        focus.window_gone(step.window);
        break;
    }
}

// Steps that recur: the core activates a window and the server reports the focus coming.
Step activates(XWindowId w) {
    return {Op::core_activates, w};
}
Step in(XWindowId w, unsigned long serial = new_serial) {
    return {Op::focus_in, w, serial};
}
Step out(XWindowId w, unsigned long serial = new_serial) {
    return {Op::focus_out, w, serial};
}
const Step batch_ends{Op::batch_ends};

const std::vector<Case> cases = {
    {"the core's activation takes the keyboard",
     false,
     {activates(main_window)},
     main_window,
     main_window},
    {"a window not yet viewable takes it once mapped",
     false,
     {{Op::hidden, second}, activates(second), {Op::mapped, second}},
     second,
     second},
    {"focus moved from outside activates the window it went to",
     false,
     {activates(main_window), {Op::server_moves, second}, out(main_window), in(second), batch_ends},
     second,
     second},
    {"focus taken by another program deactivates",
     false,
     {activates(main_window), {Op::server_moves, foreign}, out(main_window), batch_ends},
     0,
     foreign},
    {"focus that leaves and comes back in one batch changes nothing",
     false,
     {activates(main_window), out(main_window), in(main_window), batch_ends},
     main_window,
     main_window},
    {"a focus-out from before the latest request is history",
     false,
     {activates(main_window), activates(second), out(second, old_serial), batch_ends},
     second,
     second},
    {"a focus-in from before the latest request is history once the focus went on",
     false,
     {activates(main_window), activates(second), in(main_window, old_serial), batch_ends},
     second,
     second},
    {"a request the server ignores leaves the focus where it went, and the core follows",
     false,
     {activates(second),
      {Op::server_moves, main_window},
      activates(main_window),
      {Op::server_ignores_next},
      activates(second),
      out(second, old_serial),
      in(main_window, old_serial),
      batch_ends},
     main_window,
     main_window},
    {"a grab's focus changes are ignored",
     false,
     {activates(main_window), {Op::focus_out, main_window, new_serial, NotifyGrab}, batch_ends},
     main_window,
     main_window},
    {"the focus offered to a disabled owner goes to its dialog",
     true,
     {activates(dialog), {Op::disable, owner}, {Op::server_moves, owner}, {Op::offered, owner}},
     dialog,
     dialog},
    {"focus put on a disabled owner from outside goes on to its dialog",
     false,
     {activates(dialog),
      {Op::disable, owner},
      {Op::server_moves, owner},
      out(dialog),
      in(owner),
      batch_ends},
     dialog,
     dialog},
    {"a click gives the keyboard back to the active window without it",
     false,
     {activates(main_window), {Op::server_moves, foreign}, {Op::clicked, main_window}},
     main_window,
     main_window},
    {"a click in a window not active asks nothing: its activation will",
     false,
     {activates(main_window), {Op::server_moves, foreign}, {Op::clicked, second}},
     main_window,
     foreign},
    {"a window going with the keyboard and no manager hands it to the next program's window",
     false,
     {activates(main_window), {Op::gone, main_window}},
     0,
     other_program},
    {"a manager passes the keyboard on itself when a window goes",
     true,
     {activates(main_window), {Op::gone, main_window}},
     0,
     0},
    {"a window going after the core activated the next one leaves the keyboard there",
     false,
     {activates(dialog), activates(owner), {Op::gone, dialog}},
     owner,
     owner},
    {"a window going while the next one waits to be viewable hands nothing on",
     false,
     {activates(main_window),
      {Op::hidden, second},
      activates(second),
      {Op::gone, main_window},
      {Op::mapped, second}},
     second,
     second},
    {"a window going after another program took the keyboard leaves it there",
     false,
     {activates(main_window), {Op::server_moves, foreign}, {Op::gone, main_window}},
     0,
     foreign},
    {"a window hidden as it goes, its focus-out read before it is gone, hands the keyboard on",
     false,
     {activates(second), {Op::unmapped, second}, out(second), batch_ends, {Op::gone, second}},
     0,
     other_program},
    {"a window hidden as it goes after the program saw input hands the keyboard on",
     false,
     {activates(second), {Op::input}, {Op::unmapped, second}, out(second), {Op::gone, second}},
     0,
     other_program},
    {"a window hidden while another holds the keyboard hands nothing on when it goes",
     false,
     {activates(second), activates(main_window), {Op::unmapped, second}, {Op::gone, second}},
     main_window,
     main_window},
    {"a window that goes before it could take the keyboard takes its wish along",
     false,
     {{Op::hidden, second}, activates(second), {Op::gone, second}, {Op::mapped, second}},
     0,
     0},
    // Destroyed by another client: the server took the keyboard to no window at once.
    {"a replaced window's keyboard, lost a batch before, goes to the replacement once mapped",
     false,
     {activates(main_window),
      {Op::server_moves, 0},
      out(main_window),
      batch_ends,
      {Op::replaced, main_window},
      {Op::mapped, replaced_by(main_window)},
      in(replaced_by(main_window)),
      batch_ends},
     replaced_by(main_window),
     replaced_by(main_window)},
    {"a replaced window's keyboard, lost in the same batch, goes to the replacement",
     false,
     {activates(main_window),
      {Op::server_moves, 0},
      out(main_window),
      {Op::replaced, main_window},
      batch_ends,
      {Op::mapped, replaced_by(main_window)},
      in(replaced_by(main_window)),
      batch_ends},
     replaced_by(main_window),
     replaced_by(main_window)},
    {"a replaced window that did not hold the keyboard leaves it where it is",
     false,
     {activates(second),
      activates(main_window),
      {Op::replaced, second},
      {Op::mapped, replaced_by(second)}},
     main_window,
     main_window},
    {"a replaced window whose keyboard another program took since leaves it there",
     false,
     {activates(main_window),
      {Op::server_moves, 0},
      out(main_window),
      batch_ends,
      {Op::server_moves, foreign},
      {Op::replaced, main_window},
      {Op::mapped, replaced_by(main_window)}},
     0,
     foreign},
};

TEST(KeyboardFocus, EventSequencesEndWithTheActiveWindowAndTheServersFocus) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MadeUpDisplay display;
        KeyboardFocus focus(display);
        display.focus = &focus;
        display.manager = c.manager;
        for (const Step& step : c.steps) play(display, focus, step);
        EXPECT_EQ(display.active, c.active);
        EXPECT_EQ(display.server, c.server);
    }
}

} // namespace
