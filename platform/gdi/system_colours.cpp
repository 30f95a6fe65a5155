// The hook through which the window system's GetSysColor reaches the GDI.
#include "system_colours.h"

#include <atomic>

namespace kvt::gdi {
namespace {

std::atomic<SystemColourProvider> provider{nullptr};

} // namespace

void set_system_colour_provider(SystemColourProvider p) {
    provider.store(p);
}

bool system_colour(int index, COLORREF& colour) {
    SystemColourProvider p = provider.load();
    if (!p) return false;
    colour = p(index);
    return true;
}

} // namespace kvt::gdi
