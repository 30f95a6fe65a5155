// Test helper: PNG snapshots through the window core's writer.
#include "snapshot.h"

#include "user/window_png.h"

namespace kvt::testing {

bool snapshot(HWND hwnd, const std::string& linux_path) {
    return kvt::user::write_window_png(hwnd, linux_path);
}

} // namespace kvt::testing
