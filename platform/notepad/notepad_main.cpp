// NOTEPAD: the plain text viewer the suite's programs start on a file no other viewer is
// associated with ("notepad.exe FILE"). The file is shown read-only; one that cannot be shown is
// told in a box, and the viewer ends without a window.
#include "notepad_window.h"
#include "text_file.h"

#include "win/kernel.h"
#include "win/user.h"

#include <string>
#include <string_view>

namespace {

// The file named on the command line: the whole tail, its blanks and quotes around it dropped
// (a DOS path may hold blanks).
std::string file_argument(std::string_view tail) {
    while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t')) tail.remove_suffix(1);
    if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"')
        tail = tail.substr(1, tail.size() - 2);
    return std::string(tail);
}

std::string base_name(const std::string& path) {
    const auto at = path.find_last_of("\\/:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    const std::string path = file_argument(command_line ? command_line : "");
    std::string text;
    if (!path.empty()) {
        notepad::TextForEdit file = notepad::read_text_for_edit(path.c_str());
        if (!file.shown) {
            const std::string said = "Cannot show " + path + ". " + file.why;
            MessageBoxA(nullptr, said.c_str(), "Notepad", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        text = std::move(file.text);
    }
    HWND window =
        notepad::create_viewer_window(instance, path.empty() ? "Untitled" : base_name(path), text,
                                      show);
    if (!window) return 1;
    HACCEL keys = LoadAcceleratorsA(instance, "NotepadKeys");
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (keys && TranslateAcceleratorA(window, keys, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
