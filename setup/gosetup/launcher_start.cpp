// The launcher's start and end, in their order: the single-instance atom, the 3-D controls,
// the dialog and the installation engine.
#include "launcher_start.h"

#include "languages.h"
#include "launcher_dialog.h"
#include "win/kernel.h"

namespace gosetup {
namespace {

constexpr const char* instance_atom = "GoSetup";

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
    if (GlobalFindAtomA(instance_atom)) return 0;
    ATOM atom = GlobalAddAtomA(instance_atom);
    app.enable_3d_controls();
    LauncherDialog dialog(directory);
    int result = int(dialog.do_modal());
    if (result != cancel_code && result > 0) start_engine(directory, result);
    GlobalDeleteAtom(atom);
    return result;
}

} // namespace gosetup
