// Deciding the remote system at open: the settings' own rules first, then SYST, then the
// greeting; and the probes that refine an NT or a VMS server.
#include "session/session.h"
#include "session/system_detection.h"

#include "protocol/system_type_dialog.h"

#include "kvtut32.h"

#include <string>

namespace ftpdrv {

namespace {
constexpr const char* kSection = "FTP_Protocol";
constexpr int kSettingEntries = 8;
} // namespace

int reply_timeout_setting() {
    // Seconds; a value outside a sane range keeps the default.
    const int seconds = GetIniIntKVT(kSection, "ReplyTimeout", kDefaultReplyTimeoutMs / 1000);
    return seconds > 0 && seconds <= 3600 ? seconds * 1000 : kDefaultReplyTimeoutMs;
}

int detect_system(FtpConnection& connection) {
    if (GetIniIntKVT(kSection, "SupportPasv", 0) != 0) connection.flags3 |= kFlags3Passive;

    for (int n = 1; n <= kSettingEntries; ++n) {
        char entry[65] = {};
        const std::string key = "OSTYPE-" + std::to_string(n);
        if (GetIniStringKVT(kSection, key.c_str(), "", entry, sizeof entry) <= 0) continue;
        if (const auto type = system_from_setting(entry, connection.greeting)) return *type;
    }

    char text[256] = {};
    const int syst = exchange_command(connection, "SYST\r\n", text);
    if (syst == kReplyPreliminary || syst == kReplyCompletion)
        if (const auto type = system_from_syst(text)) return *type;

    if (const auto type = system_from_greeting(connection.greeting)) return *type;
    // Nothing names the system: the user says which, or cancels the open. A session the
    // server ended has nothing to ask about.
    if (connection.control_socket == INVALID_SOCKET) return FSOS_OTHER;
    return ask_system_type(connection.owner);
}

int probe_listing_style(FtpConnection& connection) {
    char text[256] = {};
    exchange_command(connection, "SITE DIRSTYLE\r\n", text);
    const std::string_view reply(text);
    if (reply.find("command not implemented") != std::string_view::npos) return FSOS_NT_DOS;
    if (reply.find("off") == std::string_view::npos)
        exchange_command(connection, "SITE DIRSTYLE\r\n"); // switch back to the UNIX style
    return FSOS_NT_UNIX;
}

unsigned detect_vms_flavour(FtpConnection& connection) {
    if (const auto flavour = vms_flavour_from_greeting(connection.greeting)) return *flavour;
    // Does the server let us change into a directory that cannot exist?
    return exchange_command(connection, "CWD QUOLTBOGUSDIR\r\n") == kReplyCompletion ? 0x01u
                                                                                     : 0x02u;
}

} // namespace ftpdrv
