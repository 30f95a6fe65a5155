// Splitting remote-shell output into lines, byte by byte.
#include "output_lines.h"

namespace rsh {

bool OutputLines::end_line() {
    std::string line;
    line.swap(line_);
    return sink_(line);
}

bool OutputLines::feed(std::string_view block) {
    for (char c : block) {
        if (after_cr_) {
            after_cr_ = false;
            if (c == '\n' || c == '\0') {
                if (!end_line()) return false;
                continue;
            }
            // The CR is dropped; this byte is taken on its own below.
        }
        if (c == '\r') {
            after_cr_ = true;
        } else if (c == '\n') {
            if (!end_line()) return false;
        } else {
            line_ += c == '\t' ? ' ' : c;
            if (line_.size() == line_limit && !end_line()) return false;
        }
    }
    return true;
}

bool OutputLines::flush() {
    return line_.empty() || end_line();
}

std::string build_request(const std::string& local_user, const std::string& remote_user,
                          const std::string& command) {
    std::string request("0", 2); // no separate error stream: "0" and its NUL
    request += local_user + '\0';
    request += remote_user + '\0';
    request += command + '\0';
    return request;
}

} // namespace rsh
