// Test helper: PNG snapshots through the display layer's writer.
#include "snapshot.h"

#include "display/window_png.h"

namespace kvt::testing {

bool snapshot(HWND hwnd, const std::string& linux_path) {
    return kvt::display::write_window_png(hwnd, linux_path);
}

} // namespace kvt::testing
