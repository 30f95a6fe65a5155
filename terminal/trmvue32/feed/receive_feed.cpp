// The receive feed's loop over the buffers in hand.
#include "receive_feed.h"

#include <algorithm>

namespace trmvue32 {

void ReceiveFeed::FeedReceived(unsigned read_flags, int count, const unsigned char* buffer,
                               bool resume) {
    if (resume) {
        // Only a held buffer resumes: a stray resume would feed old positions a second time.
        if (!held_) return;
        held_ = false;
        if (run(saved_position_, saved_count_)) finish();
        return;
    }
    host_.set_local_echo_flag(read_flags & 0x04);
    if (pending_buffers_ != 0) {
        // A feed further up the stack reached a message pump: this buffer waits its turn.
        ++pending_buffers_;
        next_count_ = count;
        next_ = buffer;
        return;
    }
    start_fresh(count, buffer);
}

void ReceiveFeed::start_fresh(int count, const unsigned char* buffer) {
    current_ = buffer;
    int end = 0;
    if (host_.connected()) {
        if (!host_.arm_term_read()) return; // the buffer is dropped
        pending_buffers_ = 1;
        end = (buffer && count > 0) ? count : 0;
        if (end == 0) pending_buffers_ = 0;
    }
    fed_since_pump_ = 0;
    reads_this_dispatch_ = 1;
    pump_period_ = std::max(1, host_.bytes_between_pumps());
    host_.hide_caret();
    if (run(0, end)) finish();
}

bool ReceiveFeed::run(int position, int end) {
    while (position < end) {
        if (!host_.connected()) {
            // Nothing fed after a close: a later session must start with no buffers in hand.
            pending_buffers_ = 0;
            break;
        }
        if (pending_buffers_ == 0) break;
        if (host_.print_hold()) {
            saved_position_ = position;
            saved_count_ = end;
            held_ = true;
            return false;
        }
        if (!host_.data_wanted()) {
            host_.wait_for_data_wanted();
            continue;
        }
        host_.clear_user_scroll();
        // A run up to the next pump or the buffer's end; the host may take fewer bytes.
        const int room = std::min(end - position, pump_period_ - fed_since_pump_);
        const int fed = host_.feed_bytes(current_ + position, room, position + room == end);
        position += fed;
        fed_since_pump_ += fed;
        if (position == end) {
            if (pending_buffers_ > 0) --pending_buffers_;
            if (pending_buffers_ > 0) {
                current_ = next_;
                end = next_count_;
                position = 0;
                if (host_.connected() && !host_.arm_term_read()) {
                    // The queued buffer is dropped; nothing stays counted as in hand.
                    pending_buffers_ = 0;
                    break;
                }
                if (!current_ || end <= 0) {
                    pending_buffers_ = 0;
                    break;
                }
            } else if (host_.connected() && take_next_completed(current_, end)) {
                position = 0;
            }
        }
        // With every byte in hand fed the loop ends and the program's own message loop takes
        // the queue: a pump here would start the next buffer's feed on top of this one, and a
        // fast host would deepen that nesting a buffer at a time.
        if (fed_since_pump_ >= pump_period_ && (position < end || pending_buffers_ > 0)) {
            fed_since_pump_ = 0;
            host_.pump_queued_messages();
        }
    }
    return true;
}

bool ReceiveFeed::take_next_completed(const unsigned char*& buffer, int& end) {
    if (reads_this_dispatch_ >= kMostReadsPerDispatch) return false;
    unsigned flags = 0;
    int count = 0;
    const unsigned char* next = nullptr;
    if (!host_.take_completed_read(&flags, &count, &next) || !next || count <= 0) return false;
    ++reads_this_dispatch_;
    host_.set_local_echo_flag(flags & 0x04);
    // As for a fresh buffer: the next read goes on the buffer just fed, then this one is fed.
    if (!host_.arm_term_read()) return false;
    pending_buffers_ = 1;
    buffer = next;
    end = count;
    return true;
}

void ReceiveFeed::finish() {
    local_echo_active_ = false;
    host_.finish_feed();
}

void ReceiveFeed::ForgetBuffers() {
    pending_buffers_ = 0;
    held_ = false;
}

} // namespace trmvue32
