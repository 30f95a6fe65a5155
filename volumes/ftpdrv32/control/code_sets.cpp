// The driver's one instance of the suite's code-set binding, and its conversions of text.
#include "control/code_sets.h"

namespace ftpdrv {

netutil::CodeSetBinding& code_sets() {
    static netutil::CodeSetBinding binding;
    return binding;
}

bool converts_text(const FtpConnection& connection) {
    return connection.remote_code_set != 0 && !connection.text_conversion_disabled &&
           code_sets().converting();
}

// The contexts are the driver's, not the connection's: each conversion aims them at the
// connection's own code set, so that two volumes with different ones do not mix.
std::optional<std::string> text_to_remote(const FtpConnection& connection, std::string_view text) {
    code_sets().select_host_code_set(connection.remote_code_set);
    return code_sets().block_to_host(text);
}

std::optional<std::string> text_from_remote(const FtpConnection& connection,
                                            std::string_view text) {
    code_sets().select_host_code_set(connection.remote_code_set);
    return code_sets().block_from_host(text);
}

namespace {

int text_code_set(const FtpConnection& connection) {
    return converts_text(connection) ? connection.remote_code_set : 0;
}

} // namespace

bool converts_between(const FtpConnection& from, const FtpConnection& to) {
    return text_code_set(from) != text_code_set(to);
}

std::optional<std::string> text_between(const FtpConnection& from, const FtpConnection& to,
                                        std::string_view text) {
    std::optional<std::string> local;
    if (converts_text(from)) {
        local = text_from_remote(from, text);
        if (!local) return local;
        text = *local;
    }
    if (converts_text(to)) return text_to_remote(to, text);
    return std::string(text);
}

} // namespace ftpdrv
