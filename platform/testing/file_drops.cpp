// Test helper: file drops through the same path as drops from the display.
#include "file_drops.h"

#include "user/drop_files.h"

namespace kvt::testing {

HWND drop_files(HWND hwnd, POINT client, const std::vector<std::string>& dos_paths) {
    POINT screen = client;
    if (!ClientToScreen(hwnd, &screen)) return nullptr;
    return kvt::user::drop_files_at(screen, dos_paths);
}

} // namespace kvt::testing
