// The server section of a fresh root's settings file: the port, the client time limit, the
// handling of left-over jobs and the logging keys, written by the command processor as it starts
// (a new process reads the global file as it is then), so that a user finds them to change
// instead of typing their names by hand.
#include "server_state.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "win/kernel.h"

#include <array>
#include <string>
#include <utility>

namespace lpdcmd32 {

void write_default_settings() {
    std::array<char, MAX_PATH> local{};
    if (GetLocalPathKVT(local.data(), int(local.size())) <= 0) return;
    std::array<char, 64> keys{};
    if (GetPrivateProfileStringA(LPD_PANEL_SECTION, nullptr, "", keys.data(), DWORD(keys.size()),
                                 local.data()) > 0)
        return;
    // An empty LogFileName is PRTLOG.TXT in the user's configuration directory.
    const std::pair<const char*, std::string> defaults[] = {
        {"Port", std::to_string(lpd_default_port)},
        {"ClientTimeout", std::to_string(lpd_default_client_timeout_s)},
        {"StartUp", std::to_string(lpd_default_startup)},
        {"LogToScreen", "0"},
        {"LogToFile", "0"},
        {"AppendToFile", "0"},
        {"LogFileName", ""},
    };
    for (const auto& [key, fallback] : defaults) {
        std::array<char, MAX_PATH> value{};
        GetProfileStringKVT(LPD_PANEL_SECTION, key, fallback.c_str(), value.data(),
                            int(value.size()), 0, 0);
        WriteProfileStringKVT(LPD_PANEL_SECTION, key, value.data());
    }
}

} // namespace lpdcmd32
