// Relaunch and run. Failures to copy or to start are not reported: the uninstall then runs
// from the product directory, or not at all.
#include "relauncher.h"

#include "afx/window.h"
#include "rmkvt_ids.h"
#include "uninstall_command.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <array>
#include <strings.h>

namespace rmkvt {
namespace {

// The null application name makes Windows take the program from the first word of the line. The
// line is passed by value because CreateProcessA needs a buffer it may write to. On true the
// caller owns both handles in `started` and must close them.
bool start(std::string command_line, const char* directory, PROCESS_INFORMATION& started) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory, &startup, &started) != FALSE;
}

// The buffer starts zeroed, so a string that fails to load comes back empty.
std::string text(UINT id) {
    std::array<char, 256> buffer{};
    LoadStringA(afx::resource_handle(), id, buffer.data(), int(buffer.size()));
    return buffer.data();
}

// The search handle serves only to learn that a first match exists, so it is closed at once.
bool any_file_matches(const std::string& pattern) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

} // namespace

// The buffer is cleared between calls, so a failing call leaves an empty string instead of the
// previous path.
Places system_places() {
    Places p;
    std::array<char, MAX_PATH> buffer{};
    GetTempPathA(DWORD(buffer.size()), buffer.data());
    p.temp_directory = buffer.data();
    buffer.fill(0);
    GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    p.windows_directory = buffer.data();
    buffer.fill(0);
    GetModuleFileNameA(nullptr, buffer.data(), DWORD(buffer.size()));
    p.own_path = buffer.data();
    return p;
}

std::string relaunch(const std::string& command_line, const Places& places) {
    std::string target = places.temp_directory + std::string(copy_name);
    std::string source = source_directory(command_line);
    bool copied =
        CopyFileA((source + "\\" + std::string(copy_name)).c_str(), target.c_str(), FALSE) ||
        CopyFileA((source + "\\install\\" + std::string(copy_name)).c_str(), target.c_str(), FALSE);
    std::string rest(engine_command(command_line));
    PROCESS_INFORMATION started{};
    if (start(copied ? target + " " + rest : rest, nullptr, started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    // This tells only that the copy was made; a failed start does not change it.
    return copied ? target : std::string();
}

bool run_uninstall(const std::string& command_line, const Places& places) {
    PROCESS_INFORMATION started{};
    if (!start(command_line, places.windows_directory.c_str(), started)) return false;
    CloseHandle(started.hThread);
    // The wait must come before the log test, since the log is still there while the engine works.
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hProcess);
    // A log that is still there means an unfinished or cancelled uninstall.
    if (!any_file_matches(log_path(command_line)))
        MessageBoxA(nullptr, text(IDS_RESTART).c_str(), text(IDS_CAPTION).c_str(),
                    MB_OK | MB_ICONWARNING);
    return true;
}

void run_relauncher(const std::string& command_line, const Places& places) {
    if (is_relaunch(command_line)) {
        relaunch(command_line, places);
        return;
    }
    run_uninstall(command_line, places);
    // The copy in the temporary directory has done its work; nothing else is deleted.
    std::string copy = places.temp_directory + std::string(copy_name);
    // A run from any other path, such as the product directory, fails this comparison and deletes
    // nothing. Case is ignored, as in Windows file names.
    if (strcasecmp(places.own_path.c_str(), copy.c_str()) == 0) DeleteFileA(copy.c_str());
}

} // namespace rmkvt
