// Asking the server what a name is: the STAT probe of servers that describe files in their
// status replies, and the directory probe that every other server answers by letting us
// change into a directory.
#pragma once

#include "control/ftp_connection.h"
#include "session/session.h"

#include <cstdint>
#include <string_view>

namespace ftpdrv {

inline constexpr std::uint32_t kModeImage = 0x1000;
inline constexpr std::uint32_t kModeAscii = 0x2000;
inline constexpr std::uint32_t kModeDirectory = 0x4000;
inline constexpr std::uint32_t kModeNotDirectory = 0x8000;
inline constexpr std::uint32_t kModeRecords = 0x10000;

struct NameProbe {
    std::uint32_t mode = 0;
    TypeRequest type; // the type and structure the server keeps the file in
};

// The descriptor letters at the start of a STAT reply's text (type, then optional format,
// structure and transmission mode).
NameProbe parse_stat_descriptor(std::string_view text);

// 2, or -57 when the connection is lost, -22 when the server does not describe the name.
int stat_probe(FtpConnection& connection, std::string_view name, NameProbe& out);

// 0 or more with the probe filled, or a negative code. With return_to_start the server is
// taken back to the directory it was in.
int directory_probe(FtpConnection& connection, int os_type, std::string_view name, NameProbe& out,
                    bool return_to_start);

} // namespace ftpdrv
