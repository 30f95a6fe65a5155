// The receive feed against a recording host: pumps every 17 bytes, the re-armed read, a buffer
// queued behind the one being fed, the holds, and the failures that drop a buffer.
#include "receive_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Drives ReceiveFeed against a host that writes the order of its main calls into one log and the
// bytes it is given into one string. Callbacks run on a byte, a pump or a wait, so a test can
// change the session or call back into the feeder in the middle of a feed. FeedRig joins one host,
// the count of buffers in hand and the echo mark to one feeder; the tests then compare the log,
// the fed text and the count that is left.
class RecordingHost : public FeedHost {
  public:
    bool connected() const override { return is_connected; }
    bool arm_term_read() override {
        log += "A";
        return arm_ok;
    }
    bool print_hold() const override { return held_by_print; }
    bool data_wanted() const override { return wanted; }
    void set_local_echo_flag(unsigned remote_echo) override { remote_echo_seen = remote_echo; }
    void hide_caret() override { log += "H"; }
    void clear_user_scroll() override {}
    void feed_byte(unsigned char byte, bool last) override {
        fed += static_cast<char>(byte);
        // The bar shows where a buffer ended: "a|bc|" is two buffers, and a last-byte flag that is
        // missing or misplaced changes the text.
        if (last) fed += '|';
        if (on_byte) on_byte(byte);
    }
    void pump_queued_messages() override {
        ++pumps;
        if (on_pump) on_pump();
    }
    void wait_for_data_wanted() override {
        ++waits;
        if (on_wait) on_wait();
    }
    void finish_feed() override { log += "F"; }
    bool take_completed_read(unsigned* read_flags, int* count,
                             const unsigned char** buffer) override {
        if (completed.empty()) return false;
        log += "T";
        *read_flags = 0x04;
        // The string goes into taken before its address is handed out, since the feed reads the
        // bytes in place after this call has returned.
        taken.push_back(completed.front());
        completed.erase(completed.begin());
        *count = int(taken.back().size());
        *buffer = reinterpret_cast<const unsigned char*>(taken.back().data());
        return true;
    }

    bool is_connected = true;
    bool arm_ok = true;
    bool held_by_print = false;
    bool wanted = true;
    // The feed passes either 0 or 4, so 99 left here means that the flag was not set at all.
    unsigned remote_echo_seen = 99;
    std::string log;
    std::string fed;
    int pumps = 0;
    int waits = 0;
    std::function<void(unsigned char)> on_byte;
    std::function<void()> on_pump;
    std::function<void()> on_wait;
    std::vector<std::string> completed; // reads whose notices wait in the queue
    std::vector<std::string> taken;     // kept alive while the feed reads them
};

struct FeedRig {
    // Only a pointer reaches the feeder. The string must outlive the call when the buffer is
    // queued or held, because its bytes are read later.
    void feed(const std::string& data, unsigned flags = 0) {
        feeder.FeedReceived(flags, int(data.size()),
                            reinterpret_cast<const unsigned char*>(data.data()), false);
    }
    RecordingHost host;
    int pending = 0;
    // Starts true, so that false after a feed shows that the closing steps ran.
    bool echo_active = true;
    // The feeder keeps references to the three members above, so they are declared, and therefore
    // constructed, before it.
    ReceiveFeed feeder{host, pending, echo_active};
};

class ReceiveFeedTest : public ::testing::Test, protected FeedRig {};

TEST_F(ReceiveFeedTest, FeedsEveryByteAfterArmingTheNextRead) {
    const std::string data(40, 'x');
    feed(data, 0x04);
    EXPECT_EQ(host.fed, std::string(39, 'x') + "x|");
    EXPECT_EQ(host.pumps, 2) << "after the 17th and the 34th byte";
    EXPECT_EQ(host.log, "AHF") << "read re-armed before the caret is hidden and the bytes fed";
    EXPECT_EQ(host.remote_echo_seen, 0x04u);
    EXPECT_EQ(pending, 0);
    EXPECT_FALSE(echo_active) << "every feed ends the local echo";
}

TEST_F(ReceiveFeedTest, NoPumpFollowsTheLastByteInHand) {
    // A pump there would dispatch the next buffer's notice and start its feed on top of this
    // one; the program's message loop takes the queue instead once the feed returns.
    feed(std::string(34, 'x'));
    // Byte 34 completes a second period, but it also ends the buffer with nothing queued, so the
    // pump's condition fails.
    EXPECT_EQ(host.pumps, 1) << "only after the 17th byte";
}

// A host that takes runs, at most `most` bytes of each (as a parser stopping early would).
class RunHost : public RecordingHost {
  public:
    // The flag goes to the last byte of the offered run, not of the taken part: with n 6 and most
    // 5 the fifth byte goes unflagged, and the sixth is flagged when the feeder offers it again.
    int feed_bytes(const unsigned char* bytes, int n, bool ends_buffer) override {
        const int taken = std::min(n, most);
        for (int i = 0; i < taken; ++i) feed_byte(bytes[i], ends_buffer && i == n - 1);
        runs.push_back(taken);
        return taken;
    }
    int most = 5;
    std::vector<int> runs;
};

TEST(ReceiveFeedRuns, RunsStopAtEveryPumpAndFlagOnlyTheBuffersLastByte) {
    // With most 5 the 40 bytes are taken as 5, 5, 5, 2, then the same again, then 5 and 1; with
    // most 100 they are taken as 17, 17 and 6.
    for (int most : {1, 5, 16, 17, 100}) {
        RunHost host;
        host.most = most;
        int fed_at_pump = -1;
        bool pumps_on_boundaries = true;
        host.on_pump = [&] {
            // No bar is in the text yet at a pump, since none follows the only buffer's last byte,
            // so its size is the number of bytes fed.
            fed_at_pump = int(host.fed.size());
            pumps_on_boundaries = pumps_on_boundaries && fed_at_pump % 17 == 0;
        };
        int pending = 0;
        bool echo_active = false;
        ReceiveFeed feeder{host, pending, echo_active};
        const std::string data(40, 'x');
        feeder.FeedReceived(0, int(data.size()),
                            reinterpret_cast<const unsigned char*>(data.data()), false);
        EXPECT_EQ(host.fed, std::string(39, 'x') + "x|") << most;
        EXPECT_EQ(host.pumps, 2) << most;
        EXPECT_TRUE(pumps_on_boundaries) << "a run crossed a pump, most " << most;
        for (int run : host.runs) EXPECT_LE(run, std::min(most, 17)) << most;
        EXPECT_EQ(pending, 0);
    }
}

TEST_F(ReceiveFeedTest, BufferArrivingDuringTheFeedIsFedAfterItInOrder) {
    const std::string first = std::string(20, 'a');
    const std::string second = "bcd";
    bool delivered = false;
    host.on_pump = [&] {
        // The callback feeds once only: the feeder has room for one queued buffer, and another
        // would replace it.
        if (delivered) return;
        delivered = true;
        // This call nests inside the first feed, at its 17th byte. It raises the count from 1 to
        // 2, stores the pointer and returns without feeding anything.
        feed(second);
        EXPECT_EQ(pending, 2);
        EXPECT_EQ(host.log, "AH") << "a queued buffer does not re-arm the read";
    };
    feed(first);
    EXPECT_EQ(host.fed, std::string(19, 'a') + "a|bcd|");
    EXPECT_EQ(host.log, "AHAF") << "the queued buffer's read is armed when it starts";
    EXPECT_EQ(pending, 0);
}

TEST_F(ReceiveFeedTest, ReadsCompletedMeanwhileAreFedInTheSameDispatch) {
    host.completed = {"bc", "de"};
    // Short strings may keep their bytes inside the string object, so the reserve keeps the vector
    // from moving them and changing addresses already handed out.
    host.taken.reserve(4);
    feed("a");
    EXPECT_EQ(host.fed, "a|bc|de|");
    EXPECT_EQ(host.log, "AHTATAF") << "each taken read re-arms the next; one closing step";
    EXPECT_EQ(host.remote_echo_seen, 0x04u) << "the taken read's flags apply";
    EXPECT_EQ(pending, 0);
}

TEST_F(ReceiveFeedTest, ADispatchTakesABoundedNumberOfReads) {
    host.completed.assign(kMostReadsPerDispatch + 3, "x");
    host.taken.reserve(host.completed.size());
    feed("x");
    // The fresh buffer counts as the first read, so 15 more are taken. Each of the 16 leaves an x
    // and a bar, 32 characters, and 19 less 15 leaves 4 waiting.
    EXPECT_EQ(host.fed.size(), size_t(2 * kMostReadsPerDispatch)) << host.fed;
    EXPECT_EQ(host.completed.size(), 4u) << "left for the next dispatch";
    EXPECT_EQ(host.log.back(), 'F');
}

TEST_F(ReceiveFeedTest, PrintHoldKeepsThePositionUntilTheResume) {
    // A named string, because the feeder resumes from this same memory after feed has returned.
    const std::string data = "0123456789";
    host.on_byte = [&](unsigned char b) {
        // The hold is tested before each run, so the byte that sets it is still fed and the saved
        // position is 4.
        if (b == '3') host.held_by_print = true;
    };
    feed(data);
    EXPECT_EQ(host.fed, "0123");
    EXPECT_TRUE(feeder.holding());
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(host.log, "AH") << "no closing steps while held";

    // A resume ignores its count and buffer arguments. With the hold still on, the feeder saves
    // position 4 again and stays held, so a later resume still works.
    feeder.FeedReceived(0, 0, nullptr, true);
    EXPECT_EQ(host.fed, "0123") << "still held";
    host.held_by_print = false;
    host.on_byte = nullptr;
    feeder.FeedReceived(0, 0, nullptr, true);
    EXPECT_EQ(host.fed, "0123456789|");
    EXPECT_EQ(host.log, "AHF") << "a resume neither re-arms nor touches the caret";
    EXPECT_EQ(pending, 0);
}

TEST_F(ReceiveFeedTest, ResumeWithoutAHeldBufferFeedsNothing) {
    feed("abc");
    host.fed.clear();
    host.log.clear();
    feeder.FeedReceived(0, 0, nullptr, true);
    EXPECT_EQ(host.fed, "");
    EXPECT_EQ(host.log, "");
}

TEST_F(ReceiveFeedTest, WaitsWhileTheDataIsNotWanted) {
    host.wanted = false;
    // A wait feeds nothing and moves no position; the loop goes back to its tests, so the first
    // byte goes out only after the third wait.
    host.on_wait = [&] {
        if (host.waits == 3) host.wanted = true;
    };
    feed("ab");
    EXPECT_EQ(host.waits, 3);
    EXPECT_EQ(host.fed, "ab|");
}

// Each case breaks a feed in its own way, then sends one more buffer through the same feeder. A
// count left above 0 would make that buffer queue behind one that is gone, and its z would not
// appear.
TEST_F(ReceiveFeedTest, FailuresDropTheBufferAndLeaveNothingInHand) {
    struct Case {
        const char* name;
        std::function<void(RecordingHost&, FeedRig&)> act;
        std::string fed;
    };
    // Declared outside the cases because the feeder keeps its address until the first buffer ends;
    // a temporary made inside the callback would be gone by then.
    std::string queued = "q";
    const std::vector<Case> cases = {
        {"read not re-armed",
         [](RecordingHost& h, FeedRig& t) {
             // The feed returns before it raises the count or hides the caret.
             h.arm_ok = false;
             t.feed("abc");
         },
         ""},
        {"not connected",
         [](RecordingHost& h, FeedRig& t) {
             // Without a connection the end stays 0 and no read is armed, yet the closing steps
             // still run.
             h.is_connected = false;
             t.feed("abc");
         },
         ""},
        {"closed during the feed",
         [](RecordingHost& h, FeedRig& t) {
             h.on_byte = [&h](unsigned char b) {
                 // The byte b is already fed when the connection goes; the next turn of the loop
                 // sees it, zeroes the count and leaves c and d unfed.
                 if (b == 'b') h.is_connected = false;
             };
             t.feed("abcd");
         },
         "ab"},
        {"queued buffer's read fails",
         [&queued](RecordingHost& h, FeedRig& t) {
             h.on_byte = [&](unsigned char b) {
                 if (b != 'a') return;
                 // The nested feed arms no read, so the failure set next first bites when the
                 // queued buffer is due to start after b.
                 t.feed(queued);
                 h.arm_ok = false;
             };
             t.feed("ab");
         },
         "ab|"},
        {"empty buffer", [](RecordingHost&, FeedRig& t) { t.feed(""); }, ""},
        {"flushed during the feed",
         [](RecordingHost& h, FeedRig& t) {
             h.on_byte = [&t](unsigned char b) {
                 // The count drops to 0 while a is being fed, and the loop stops at its next test
                 // of the count, before b.
                 if (b == 'a') t.feeder.ForgetBuffers();
             };
             t.feed("abc");
         },
         "a"},
    };
    for (const Case& c : cases) {
        FeedRig t;
        c.act(t.host, t);
        EXPECT_EQ(t.host.fed, c.fed) << c.name;
        EXPECT_EQ(t.pending, 0) << c.name;
        // The next buffer of a working session is fed.
        t.host = RecordingHost{};
        // The assignment renews the host in place, so the feeder's reference still holds and the
        // old callbacks are gone, while the feeder's own state and the count carry over from the
        // failure.
        t.feed("z");
        EXPECT_EQ(t.host.fed, "z|") << c.name;
    }
}

} // namespace
} // namespace trmvue32
