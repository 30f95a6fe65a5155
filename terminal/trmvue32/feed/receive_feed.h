// The receive feed: completed read buffers handed to the parser one byte at a time, the next read
// kept under way on the other buffer, the rest of the program let in every 17 bytes, and the data
// held back while a print job, a held screen or a script that has not asked for it wants so.
#pragma once

#include <cstdint>

namespace trmvue32 {

inline constexpr int kReceiveBufferSize = 1536;
inline constexpr int kBytesBetweenPumps = 17;
// At most this many completed reads are fed in one dispatch, so that timers and paints still
// get their turn while a fast host keeps every buffer full.
inline constexpr int kMostReadsPerDispatch = 16;

// What the feed asks of the view and the session around it.
class FeedHost {
  public:
    virtual bool connected() const = 0;
    // Starts the next read on the other receive buffer; false after its error was shown.
    virtual bool arm_term_read() = 0;
    // A print job holds the data: the feed stops where it is and waits for a resume.
    virtual bool print_hold() const = 0;
    // The screen is held, or a script runs that advises neither the host data nor the display:
    // the feed waits on the byte, letting the program run, until that ends.
    virtual bool data_wanted() const = 0;
    // The transport's remote-echo bit of the read flags (0 or nonzero).
    virtual void set_local_echo_flag(unsigned remote_echo) = 0;
    virtual void hide_caret() = 0;
    virtual void clear_user_scroll() = 0;
    virtual void feed_byte(unsigned char byte, bool last_of_buffer) = 0;
    // Feeds the first bytes of a run of n (n >= 1), exactly as feed_byte for each, the run's
    // last byte flagged when it ends the buffer; returns how many it took (at least one). It
    // may stop early after a byte whose effect reaches beyond the screen.
    virtual int feed_bytes(const unsigned char* bytes, int n, bool ends_buffer) {
        feed_byte(bytes[0], ends_buffer && n == 1);
        return 1;
    }
    // Dispatches every queued message, without waiting.
    virtual void pump_queued_messages() = 0;
    // How many bytes are fed between two turns of the message pump.
    virtual int bytes_between_pumps() const { return kBytesBetweenPumps; }
    // The feed is waiting: jump scrolls are brought up to date and the program runs until an
    // event arrives.
    virtual void wait_for_data_wanted() = 0;
    // The closing steps of a feed (the caret, the scroll bar, keeping the cursor in sight).
    virtual void finish_feed() = 0;
    // A read that has completed while the feed ran, its notice still queued: the host takes
    // the notice and hands back the read's flags, count and buffer, so that the feed goes on
    // with it in the same dispatch. False when none is ready, or the program's input should
    // have its turn first.
    virtual bool take_completed_read(unsigned* read_flags, int* count,
                                     const unsigned char** buffer) {
        (void)read_flags;
        (void)count;
        (void)buffer;
        return false;
    }

  protected:
    ~FeedHost() = default;
};

class ReceiveFeed {
  public:
    // The count of buffers in hand and the local-echo mark live with the view, which tests them
    // while painting and echoing.
    ReceiveFeed(FeedHost& host, int& pending_buffers, bool& local_echo_active)
        : host_(host), pending_buffers_(pending_buffers), local_echo_active_(local_echo_active) {}

    // A completed read (resume false) or the resume of a held buffer (resume true).
    void FeedReceived(unsigned read_flags, int count, const unsigned char* buffer, bool resume);
    // Every buffer in hand is forgotten (the session was closed, or the host's output flushed).
    void ForgetBuffers();

    int pending_buffers() const { return pending_buffers_; }
    bool buffer_in_hand() const { return pending_buffers_ > 0; }
    bool holding() const { return held_; }

    // Set while the terminal's own output is being sent; read and cleared by the engine.
    bool local_echo_active() const { return local_echo_active_; }
    void set_local_echo_active(bool on) { local_echo_active_ = on; }

  private:
    void start_fresh(int count, const unsigned char* buffer);
    // Feeds from position to end; returns false when the buffer was held (no closing steps).
    bool run(int position, int end);
    void finish();
    // Goes on with a read that completed meanwhile; false when there is none to take.
    bool take_next_completed(const unsigned char*& buffer, int& end);

    FeedHost& host_;
    int reads_this_dispatch_ = 0;
    int& pending_buffers_;
    const unsigned char* current_ = nullptr;
    const unsigned char* next_ = nullptr;
    int next_count_ = 0;
    int saved_position_ = 0;
    int saved_count_ = 0;
    bool held_ = false;
    int fed_since_pump_ = 0;
    int pump_period_ = kBytesBetweenPumps;
    bool& local_echo_active_;
};

} // namespace trmvue32
