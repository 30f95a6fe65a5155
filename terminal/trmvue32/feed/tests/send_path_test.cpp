// The send path: local echo by the screen's bits, local mode keeping bytes from the host, the
// count of 0, and the retry while a write is in progress.
#include "send_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Checks SendToHost against a host that logs each step as one character: brackets for taking and
// releasing the device context, the echoed byte itself, W for a write and p for a wait. The log
// therefore proves the order of echo, write and retry, while writes keeps the exact bytes of each
// attempt.
class RecordingSender : public SendHost {
  public:
    bool echo_needed() const override { return echo; }
    bool local_mode() const override { return local; }
    void acquire_dc() override { log += "["; }
    void release_dc() override { log += "]"; }
    void echo_byte(unsigned char byte) override { log += static_cast<char>(byte); }
    int term_write(int count, const char* bytes) override {
        writes.emplace_back(bytes, static_cast<std::size_t>(count));
        log += "W";
        // This many writes report that one is still in progress before the set result is returned.
        if (busy > 0) {
            --busy;
            return kWriteInProgress;
        }
        return result;
    }
    void wait_for_write_progress() override { log += "p"; }

    bool echo = false;
    bool local = false;
    int busy = 0;
    int result = 0;
    std::string log;
    std::vector<std::string> writes;
};

TEST(SendPath, EchoAndWriteFollowTheScreensBits) {
    struct Case {
        const char* name;
        bool echo;
        bool local;
        int count;
        std::string log;
        std::vector<std::string> writes;
        // False only in local mode, where SendToHost returns before it writes.
        bool result_present;
    };
    const std::vector<Case> cases = {
        {"remote echo: sent only", false, false, 2, "W", {"hi"}, true},
        {"echo needed: shown, then sent", true, false, 2, "[hi]W", {"hi"}, true},
        {"local mode: shown, not sent", false, true, 2, "[hi]", {}, false},
        {"count 0 sends the first byte", true, false, 0, "[h]W", {"h"}, true},
    };
    for (const Case& c : cases) {
        RecordingSender s;
        s.echo = c.echo;
        s.local = c.local;
        const auto result = SendToHost(s, c.count, "hi");
        EXPECT_EQ(s.log, c.log) << c.name;
        EXPECT_EQ(s.writes, c.writes) << c.name;
        EXPECT_EQ(result.has_value(), c.result_present) << c.name;
    }
}

TEST(SendPath, RetriesOnlyTheWriteInProgress) {
    RecordingSender s;
    // Two busy answers give three writes with a wait between them, and each attempt passes all
    // three bytes again.
    s.busy = 2;
    s.result = 3;
    EXPECT_EQ(SendToHost(s, 3, "abc"), 3);
    EXPECT_EQ(s.log, "WpWpW");
    EXPECT_EQ(s.writes, (std::vector<std::string>{"abc", "abc", "abc"}));

    RecordingSender serial;
    serial.result = -113; // the serial transport's busy code is handed back at once
    EXPECT_EQ(SendToHost(serial, 1, "x"), -113);
    EXPECT_EQ(serial.log, "W");
    // A null pointer returns before the host is asked anything.
    EXPECT_EQ(SendToHost(serial, 1, nullptr), std::nullopt);
}

} // namespace
} // namespace trmvue32
