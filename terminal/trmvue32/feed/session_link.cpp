// The session's reads and writes through the transport switch.
#include "session_link.h"

namespace trmvue32 {

bool SwitchSessionLink::arm_term_read() {
    current_ = 1 - current_;
    const int result =
        TermRead(session_, kReceiveBufferSize, reinterpret_cast<LPSTR>(buffers_[current_].data()));
    if (result >= 0) return true;
    std::array<char, 256> text{};
    const int found = TermGetMessage(service_, -result, int(text.size()), text.data());
    if (report_)
        report_(found >= 0 && text[0] ? std::string(text.data()) : "Unidentified read error");
    return false;
}

int SwitchSessionLink::term_write(int count, const char* bytes) {
    return TermWrite(session_, count, bytes, FALSE);
}

} // namespace trmvue32
