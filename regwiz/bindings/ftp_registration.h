// Internet registration: the answer file sent by FTP through the outside FTP library,
// which is loaded by name for each upload and freed again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace regwiz {

inline constexpr const char* ftp_library_name = "ftpdrv32.dll";
inline constexpr int ftp_no_library = 0x1000;
inline constexpr int ftp_no_function = 0x1001;

// Whether a sockets library and the FTP library can be found; neither is run.
bool FtpLibrariesPresent();

using StatusLine = void (*)(const char* line);

// Connects, logs in, sends the file and disconnects: 0 or 2 on success, 0x1000 when the
// library cannot be loaded, 0x1001 when one of its four functions is missing, else the
// library's own failure code. `library` is the file to load.
int FtpRegisterUpload(const std::string& server, const std::string& user,
                      const std::string& password, const std::string& local_file, StatusLine status,
                      const char* library = ftp_library_name);

inline bool ftp_upload_succeeded(int result) {
    return result == 0 || result == 2;
}

// The answer file's FTPREASON word for a failure code.
std::string_view ftp_reason_name(int result);

// The server address setting's built-in default.
inline constexpr const char* default_registration_server = "ftp.marlowen.com/incoming";

} // namespace regwiz
