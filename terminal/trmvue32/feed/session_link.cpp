// The session's reads and writes through the transport switch.
#include "session_link.h"

#include "win/user.h"

namespace trmvue32 {

bool SwitchSessionLink::arm_term_read() {
    // A refused read fills nothing: the current buffer stays the one the transport may still
    // be filling, so that its completion is fed from where the data is.
    const int next = 1 - current_;
    const int result =
        TermRead(session_, kReceiveBufferSize, reinterpret_cast<LPSTR>(buffers_[next].data()));
    if (result >= 0) {
        current_ = next;
        read_outstanding_ = true;
        return true;
    }
    std::array<char, 256> text{};
    const int found = TermGetMessage(service_, -result, int(text.size()), text.data());
    if (report_)
        report_(found >= 0 && text[0] ? std::string(text.data()) : "Unidentified read error");
    return false;
}

bool SwitchSessionLink::take_completed_read(unsigned* read_flags, int* count,
                                            const unsigned char** buffer) {
    if (notices_ == nullptr || session_ < 0) return false;
    // Typed keys and the mouse come before more host data, as between two dispatches.
    if (HIWORD(GetQueueStatus(QS_INPUT)) != 0) return false;
    MSG msg{};
    if (!PeekMessageA(&msg, notices_, TRM_READDONE, TRM_READDONE, PM_NOREMOVE)) return false;
    // Only this session's completion with data; anything else keeps its place in the queue.
    const int length = int(DWORD(msg.lParam) & 0xFFFF);
    if ((msg.wParam & 0xFFFF) != (WPARAM(session_) & 0xFFFF) || length == 0) return false;
    PeekMessageA(&msg, notices_, TRM_READDONE, TRM_READDONE, PM_REMOVE);
    read_outstanding_ = false;
    *read_flags = unsigned(DWORD(msg.lParam) >> 16);
    *count = length;
    *buffer = current_buffer();
    return true;
}

int SwitchSessionLink::term_write(int count, const char* bytes) {
    return TermWrite(session_, count, bytes, FALSE);
}

bool SwitchSessionLink::script_waiting_for_advise() const {
    if (!script_running_ || host_data_advises_ != 0 || display_data_advises_ != 0) return false;
    // A script processor that has ended before it asked waits for nothing.
    return !script_process_ || WaitForSingleObject(script_process_.get(), 0) == WAIT_TIMEOUT;
}

} // namespace trmvue32
