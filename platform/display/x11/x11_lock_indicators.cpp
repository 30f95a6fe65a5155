// Following the X server's Caps Lock, Num Lock and Scroll Lock indicators through XKB: the
// indicators are found by name once, then each change the server sends is reported inward.
#include "display/x11/x11_lock_indicators.h"

#include "user/keyboard_state.h"

#include <X11/XKBlib.h>
#include <array>
#include <atomic>

namespace kvt::display::x11 {
namespace {

struct LockIndicator {
    const char* name;
    int index = -1; // the indicator's bit in the server's state; -1 where it has none
};

struct IndicatorWatch {
    std::atomic<int> event_base{-1}; // XKB's first event type; -1 without XKB
    std::array<LockIndicator, 3> indicators{{{"Caps Lock"}, {"Num Lock"}, {"Scroll Lock"}}};
};

IndicatorWatch& watch() {
    static IndicatorWatch w;
    return w;
}

bool lit(unsigned state, const LockIndicator& indicator) {
    return indicator.index >= 0 && (state >> indicator.index) & 1;
}

void report(unsigned state) {
    const auto& in = watch().indicators;
    kvt::user::note_lock_indicators(lit(state, in[0]), lit(state, in[1]), lit(state, in[2]));
}

} // namespace

void watch_lock_indicators(Connection& connection) {
    Display* d = connection.display();
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion,
        minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event_base, &error_base, &major, &minor)) return;
    IndicatorWatch& w = watch();
    for (LockIndicator& indicator : w.indicators) {
        int index = -1;
        Bool on = False;
        Atom name = XInternAtom(d, indicator.name, False);
        if (XkbGetNamedIndicator(d, name, &index, &on, nullptr, nullptr)) indicator.index = index;
    }
    unsigned state = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &state) != Success) return;
    XkbSelectEvents(d, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    w.event_base = event_base;
    report(state);
}

bool handle_lock_indicator_event(Connection&, const XEvent& event) {
    const int base = watch().event_base;
    if (base < 0 || event.type != base) return false;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbIndicatorStateNotify) report(xkb.indicators.state);
    return true;
}

} // namespace kvt::display::x11
