// The settings a first start needs: every program may be the first one started on a fresh root,
// and each expects a local settings file whose Paths section names the configuration directories
// and the profile directory. The user's own configuration directory, under the root, comes first
// in KVT_CFG so that what the programs write (plans, logs, maps) lands beside the user; the shipped
// config directory beside the programs follows it and is only read. A settings file made here
// also names the two transport services, telnet first, as an installation leaves them.
#include "kvtut32.h"
#include "path_entry.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <array>
#include <string>
#include <utility>

namespace {

constexpr char user_config_parent[] = "C:\\KVT";
constexpr char user_config_directory[] = "C:\\KVT\\CONFIG";

std::string shipped_config_directory() {
    std::array<char, MAX_PATH> program{};
    GetModuleFileNameA(nullptr, program.data(), DWORD(program.size()));
    std::string directory = program.data();
    const size_t slash = directory.find_last_of("\\/");
    directory.resize(slash == std::string::npos ? 0 : slash);
    return directory + "\\config";
}

// The user's directory is made again whenever the list still names it first: a user who removed
// it would otherwise have the programs write into the next directory, the shipped one.
void make_user_config_directory(const char* list) {
    const auto entries = kvtut32::split_path_list(list);
    if (entries.empty() || lstrcmpiA(entries.front().c_str(), user_config_directory) != 0) return;
    if (GetFileAttributesA(user_config_directory) != INVALID_FILE_ATTRIBUTES) return;
    CreateDirectoryA(user_config_parent, nullptr);
    CreateDirectoryA(user_config_directory, nullptr);
}

// The transport switch's services: a token (the library's stem) and a description each.
constexpr char transports_section[] = "Trmlnk";
constexpr std::array<std::pair<const char*, const char*>, 2> installed_transports{{
    {"Service1", "tnprot Telnet"},
    {"Service2", "comprt Serial and modem"},
}};

} // namespace

extern "C" KVTUT32_API int WINAPI EnsureSettingsKVT(void) {
    std::array<char, MAX_PATH> local{};
    std::string path;
    if (GetLocalPathKVT(local.data(), int(local.size())) > 0)
        path = local.data();
    else
        path = kvtut32::windows_directory_file(kvtut32::local_file_name);
    if (path.empty()) return 0;
    if (!kvtut32::settings_file_exists(path))
        for (const auto& [key, service] : installed_transports)
            WritePrivateProfileStringA(transports_section, key, service, path.c_str());
    std::array<char, 512> list{};
    if (GetAllPathsKVT("KVT_CFG", list.data(), int(list.size())) == 0) {
        const std::string paths =
            std::string(user_config_directory) + ";" + shipped_config_directory();
        WritePrivateProfileStringA(kvtut32::paths_section, "KVT_CFG", paths.c_str(), path.c_str());
        GetAllPathsKVT("KVT_CFG", list.data(), int(list.size()));
    }
    make_user_config_directory(list.data());
    if (GetAllPathsKVT("PROFILE", list.data(), int(list.size())) == 0) {
        std::array<char, MAX_PATH> windows{};
        GetWindowsDirectoryA(windows.data(), UINT(windows.size()));
        WritePrivateProfileStringA(kvtut32::paths_section, "PROFILE", windows.data(), path.c_str());
    }
    return kvtut32::settings_file_exists(path) ? 1 : 0;
}
