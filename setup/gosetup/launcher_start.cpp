// The launcher's start and end, in their order: the single-instance atom (held only while its
// launcher's window lives), the 3-D controls, the dialog and the installation engine.
#include "launcher_start.h"

#include "languages.h"
#include "launcher_dialog.h"
#include "win/kernel.h"

namespace gosetup {
namespace {

constexpr const char* instance_atom = "GoSetup";
// The dialog's caption, as its template has it: the window of a launcher that runs.
constexpr const char* launcher_caption = "LAN Farlane Pro for Windows 95/NT";

// The window of the launcher that holds the marker: it shows its dialog moments after adding
// the marker, so a marker without a window is awaited briefly. None means the marker was left
// by a launcher that died (a global atom outlives its process).
HWND running_launcher() {
    for (int tries = 0; tries < 30; ++tries) {
        if (HWND window = FindWindowA(nullptr, launcher_caption)) return window;
        Sleep(50);
    }
    return nullptr;
}

// Takes the single-launcher marker: false when another launcher runs, which is brought to the
// front; a marker its dead launcher left is freed first.
bool take_marker(ATOM& atom) {
    if (ATOM left = GlobalFindAtomA(instance_atom)) {
        if (HWND running = running_launcher()) {
            SetForegroundWindow(running);
            return false;
        }
        // Each addition counts once; a dead launcher's counts are all freed.
        for (int count = 0; count < 0x10000 && GlobalFindAtomA(instance_atom); ++count)
            GlobalDeleteAtom(left);
    }
    atom = GlobalAddAtomA(instance_atom);
    return true;
}

void start_engine(const std::string& directory, int code) {
    std::string folder = directory + "\\install\\" + std::string(folder_of(code));
    SetCurrentDirectoryA(folder.c_str());
    std::string command = folder + "\\_setup.exe";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // Not waited for, and a failure is not reported: the launcher's work ends here.
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
}

} // namespace

std::string directory_of(const std::string& program_path) {
    size_t cut = program_path.find_last_of('\\');
    return cut == std::string::npos ? program_path : program_path.substr(0, cut);
}

int run_launcher(afx::App& app, const std::string& directory) {
    ATOM atom = 0;
    if (!take_marker(atom)) return 0;
    app.enable_3d_controls();
    LauncherDialog dialog(directory);
    int result = int(dialog.do_modal());
    if (result != cancel_code && result > 0) start_engine(directory, result);
    GlobalDeleteAtom(atom);
    return result;
}

} // namespace gosetup
