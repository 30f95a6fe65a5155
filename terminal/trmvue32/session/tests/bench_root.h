// The private root a timed run of the program starts in: the configuration folder and one
// session profile, bench.pqv, on a loopback host over the telnet transport.
#pragma once

#include "session_profile.h"
#include "telnet_host.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace trmvue32_test {

inline void write_root_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The profile's path inside the program's drive C: is "C:\PROFILES\bench.pqv".
inline void prepare_bench_root(const std::string& root, int columns = 80, int lines = 24) {
    std::filesystem::create_directories(root + "/c/WINDOWS");
    std::filesystem::create_directories(root + "/c/PROFILES");
    write_root_file(root + "/c/WINDOWS/KVTPRO.INI",
                    "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                        "\nPROFILE=C:\\PROFILES\n");
    trmvue32::SessionProfile p{};
    trmvue32::ProfileSetDefaults(p);
    trmvue32::set_field_text(p.host_name, "127.0.0.1");
    trmvue32::set_field_text(p.session_name, "bench");
    trmvue32::set_field_text(p.transport_name, "tnprot");
    p.columns = std::int16_t(columns);
    p.lines = std::int16_t(lines);
    const auto image = trmvue32::profile_file_image(p);
    write_root_file(root + "/c/PROFILES/bench.pqv", std::string(image.begin(), image.end()));
}

} // namespace trmvue32_test
