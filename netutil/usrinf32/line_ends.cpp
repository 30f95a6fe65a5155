// The answer's line-end conversion, one byte at a time with the pending CR carried across.
#include "line_ends.h"

namespace finger {

std::string LineEndConverter::convert(std::string_view block) {
    std::string out;
    out.reserve(block.size() + block.size() / 8);
    for (char c : block) {
        if (after_cr_) {
            after_cr_ = false;
            if (c == '\n') {
                out += "\r\n";
                continue;
            }
            if (c == '\0') {
                out += '\r';
                continue;
            }
            // The CR is dropped; this byte is taken on its own below.
        }
        if (c == '\r')
            after_cr_ = true;
        else if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace finger
