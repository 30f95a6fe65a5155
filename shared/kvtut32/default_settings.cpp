// The settings a first start needs: every program may be the first one started on a fresh root,
// and each expects a local settings file whose Paths section names the shipped configuration and
// the profile directory.
#include "kvtut32.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <array>
#include <string>

extern "C" KVTUT32_API int WINAPI EnsureSettingsKVT(void) {
    std::array<char, MAX_PATH> local{};
    std::string path;
    if (GetLocalPathKVT(local.data(), int(local.size())) > 0)
        path = local.data();
    else
        path = kvtut32::windows_directory_file(kvtut32::local_file_name);
    if (path.empty()) return 0;
    std::array<char, 512> list{};
    if (GetAllPathsKVT("KVT_CFG", list.data(), int(list.size())) == 0) {
        // The shipped tables and maps sit in the config directory beside the programs.
        std::array<char, MAX_PATH> program{};
        GetModuleFileNameA(nullptr, program.data(), DWORD(program.size()));
        std::string directory = program.data();
        const size_t slash = directory.find_last_of("\\/");
        directory.resize(slash == std::string::npos ? 0 : slash);
        WritePrivateProfileStringA(kvtut32::paths_section, "KVT_CFG",
                                   (directory + "\\config").c_str(), path.c_str());
    }
    if (GetAllPathsKVT("PROFILE", list.data(), int(list.size())) == 0) {
        std::array<char, MAX_PATH> windows{};
        GetWindowsDirectoryA(windows.data(), UINT(windows.size()));
        WritePrivateProfileStringA(kvtut32::paths_section, "PROFILE", windows.data(), path.c_str());
    }
    return kvtut32::settings_file_exists(path) ? 1 : 0;
}
