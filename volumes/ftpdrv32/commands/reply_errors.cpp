// Negative replies as FSERR_* codes. A 550 says little by its code alone, so its text decides
// between a refusal and a full disk.
#include "commands/reply_errors.h"

#include "volsw32.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ftpdrv {

int reply_error(int reply_class, int code, std::string_view text) {
    if (reply_class == kReplyLost) return FSERR_NOTCONN;
    if (code == 452) return FSERR_NOSPC;
    if (code == 502) return FSERR_OPNOTSUPP;
    if (code != 550) return FSERR_NOENT;
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (has("denied") && (has("permission") || has("privilege"))) return FSERR_ACCES;
    if (has("no space")) return FSERR_NOSPC;
    return FSERR_ACCES;
}

int reply_error(FtpConnection& connection, int reply_class) {
    if (reply_class == kReplyTransient || reply_class == kReplyPermanent)
        connection.refusal = one_line(connection.reply_text);
    return reply_error(reply_class, connection.last_reply_code, connection.reply_text);
}

std::string one_line(std::string_view reply_text) {
    std::string out;
    for (const char c : reply_text) {
        // Line ends and any other control character: the text goes into a message box.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

} // namespace ftpdrv
