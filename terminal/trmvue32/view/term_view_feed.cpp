// The view's end of the two data roads: received buffers fed to the parser byte by byte with
// the next read under way, and the terminal's own output echoed locally and written to the
// transport.
#include "term_view.h"

#include "receive_feed.h"
#include "screen_engine.h"
#include "send_path.h"
#include "session_link.h"

#include <chrono>

namespace trmvue32 {

namespace {

constexpr std::uint32_t kEchoNeeded = 0x200;
constexpr DWORD kWaitSliceMs = 50;

// Lets the program run until something arrives (or a short while has passed).
void wait_a_while() {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitSliceMs, QS_ALLINPUT);
    TermView::PumpQueuedMessages();
}

} // namespace

struct TermView::FeedParts {
    class Host : public FeedHost {
      public:
        explicit Host(TermView& view) : view_(view) {}
        bool connected() const override { return view_.SessionConnected(); }
        bool arm_term_read() override { return view_.session_link_->arm_term_read(); }
        bool print_hold() const override {
            if (view_.printing_) {
                // The view's own print job: the feed goes on when it ends.
                view_.feed_held_by_print_ = true;
                return true;
            }
            return view_.session_link_->print_hold();
        }
        bool data_wanted() const override {
            return !view_.session_link_->hold_screen() &&
                   !view_.session_link_->script_waiting_for_advise();
        }
        void set_local_echo_flag(unsigned remote_echo) override {
            view_.SetLocalEchoFlag(remote_echo);
        }
        void hide_caret() override { view_.HideCaretForFeed(); }
        void clear_user_scroll() override { view_.user_scroll_ = false; }
        void feed_byte(unsigned char byte, bool last) override {
            view_.parser_->Feed(byte, last ? 1 : 0);
        }
        int feed_bytes(const unsigned char* bytes, int n, bool ends_buffer) override {
            return int(view_.parser_->FeedSome({bytes, std::size_t(n)}, ends_buffer ? 1 : 0));
        }
        // The program gets a turn once a received buffer (about ten microseconds at the
        // parser's speed) rather than every 17 bytes: each look at the queue costs a system
        // call, and a whole buffer in one run lets the parser take plain text whole and pays
        // the hooked last-byte step once. A turn is taken at most once a millisecond.
        int bytes_between_pumps() const override { return kReceiveBufferSize; }
        void pump_queued_messages() override {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_pump_ < std::chrono::milliseconds(1)) return;
            last_pump_ = now;
            TermView::PumpQueuedMessages();
        }
        void wait_for_data_wanted() override {
            view_.FlushScroll();
            wait_a_while();
        }
        bool take_completed_read(unsigned* read_flags, int* count,
                                 const unsigned char** buffer) override {
            return view_.session_link_->take_completed_read(read_flags, count, buffer);
        }
        void finish_feed() override {
            if (!view_.frame_dc_held_) view_.frame_dc_held_ = view_.AcquireDC();
            view_.ShowCaretAfterFeed();
            if (view_.scroll_position_dirty_) {
                view_.SetVerticalBarPosition(true);
                view_.scroll_position_dirty_ = false;
            }
            view_.UpdateAfterFeed();
        }

      private:
        TermView& view_;
        std::chrono::steady_clock::time_point last_pump_{};
    };

    class Sender : public SendHost {
      public:
        explicit Sender(TermView& view) : view_(view) {}
        bool echo_needed() const override {
            return (view_.screen_->echo_flags() & kEchoNeeded) != 0;
        }
        bool local_mode() const override {
            return view_.screen_->mode_bit(ModeWord::first, kModeLocal);
        }
        void acquire_dc() override { held_ = view_.AcquireDC(); }
        void release_dc() override {
            if (held_) view_.ReleaseViewDC();
            held_ = false;
        }
        void echo_byte(unsigned char byte) override {
            if (view_.caret_exists_) HideCaret(view_.args_.main_window);
            view_.parser_->Feed(byte, 1);
            view_.ShowCursorAfterFeed();
        }
        int term_write(int count, const char* bytes) override {
            // Without a session nothing can be written; the switch's "no session" answer.
            if (view_.session_link_ == nullptr) return -1;
            return view_.session_link_->term_write(count, bytes);
        }
        void wait_for_write_progress() override { wait_a_while(); }

      private:
        TermView& view_;
        bool held_ = false;
    };

    explicit FeedParts(TermView& view)
        : host(view), sender(view), feed(host, view.pending_buffers_, view.local_echo_active_) {}

    Host host;
    Sender sender;
    ReceiveFeed feed;
};

void TermView::FeedPartsDeleter::operator()(FeedParts* parts) const {
    delete parts;
}

TermView::FeedParts& TermView::feed_parts() {
    if (!feed_parts_) feed_parts_.reset(new FeedParts(*this));
    return *feed_parts_;
}

bool TermView::SessionConnected() const {
    return session_link_ != nullptr && session_link_->connected();
}

void TermView::FeedReceived(unsigned read_flags, int count, const unsigned char* buffer,
                            bool resume) {
    ++defer_depth_;
    const bool dc_held_before = frame_dc_held_;
    feed_parts().feed.FeedReceived(read_flags, count, buffer, resume);
    --defer_depth_;
    if (defer_depth_ == 0) EndDeferredFeed();
    // The closing steps took the DC for the frame: what they and the frame drew goes now.
    if (frame_dc_held_ && !dc_held_before) {
        frame_dc_held_ = false;
        ReleaseViewDC();
    }
}

void TermView::Send(int count, const char* bytes) {
    local_echo_active_ = true;
    SendToHost(count, bytes);
}

int TermView::SendToHost(int count, const char* bytes) {
    return trmvue32::SendToHost(feed_parts().sender, count, bytes).value_or(0);
}

void TermView::ForgetReceivedBuffers() {
    feed_parts().feed.ForgetBuffers();
    feed_held_by_print_ = false;
}

void TermView::SetLocalEchoFlag(unsigned remote_echo) {
    const std::uint32_t flags = screen_->echo_flags();
    screen_->set_echo_flags(remote_echo == 0 ? flags | kEchoNeeded : flags & ~kEchoNeeded);
}

void TermView::PumpQueuedMessages() {
    // Only what is queued: a feed that pumps between runs of bytes must not be taken for an idle
    // polling loop and put to sleep.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace trmvue32
