// Replays every recorded vttest corpus into the core and compares the screens after each step
// with the reviewed golden; and checks that a damaged corpus is refused, never half-read.
#include "core_session.h"
#include "corpus_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace trmvue32 {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    // A file that can't be opened reads as an empty string, which the callers notice as a refused
    // corpus or a missing golden.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> corpus_names() {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code overload, a directory that can't be opened gives an empty list instead
    // of an exception while the tests are being registered.
    for (const auto& entry : fs::directory_iterator(KVT_CORPUS_DIR, error))
        if (entry.path().extension() == ".vtr") names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

// The first line where the two texts part, with the step it belongs to.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string el, al, step;
    for (int line = 1;; ++line) {
        const bool more_e = static_cast<bool>(std::getline(e, el));
        const bool more_a = static_cast<bool>(std::getline(a, al));
        if (!more_e && !more_a) return "no difference";
        // The step is taken from the golden before the lines are compared, so a mismatch in a step
        // header is reported under that header. When one text runs out first, its side shows as
        // "<end>".
        if (more_e && el.starts_with("== step")) step = el;
        if (!more_e || !more_a || el != al)
            return "line " + std::to_string(line) + " in " + step +
                   "\n  golden: " + (more_e ? el : "<end>") +
                   "\n  replay: " + (more_a ? al : "<end>");
    }
}

class VttestReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(VttestReplay, ScreensMatchTheGolden) {
    const fs::path base = fs::path(KVT_CORPUS_DIR) / GetParam();
    std::string error;
    const auto corpus = parse_corpus(read_all(base.string() + ".vtr"), &error);
    ASSERT_TRUE(corpus) << error;
    ASSERT_FALSE(corpus->steps.empty());
    const std::string golden = read_all(base.string() + ".golden");
    ASSERT_FALSE(golden.empty()) << "no golden for " << GetParam();
    const std::string replayed = replay_description(*corpus);
    // EXPECT_EQ would print both texts whole; this way a failure shows only the first line that
    // differs. The message is built only on failure.
    EXPECT_TRUE(replayed == golden) << first_difference(golden, replayed);
}

// The file stem becomes the test name, so corpus files need unique stems made of letters, digits
// and underscores, which is what GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Recorded, VttestReplay, ::testing::ValuesIn(corpus_names()),
                         [](const auto& info) { return info.param; });

TEST(ReplayCorpusFile, RoundTripsAndRefusesDamage) {
    ReplayCorpus corpus;
    corpus.name = "sample";
    corpus.emulation = 1;
    // The explicit length keeps the NUL inside the literal, and 11 takes in its terminating NUL as
    // well. The second output starts with "step " to show that the counts, not the text, separate
    // the steps.
    corpus.steps = {{"", std::string("\x1b[2J\0menu\n", 11)}, {"1\r", "step two"}};
    const std::string bytes = serialize_corpus(corpus);
    const auto back = parse_corpus(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "sample");
    EXPECT_EQ(back->emulation, 1);
    ASSERT_EQ(back->steps.size(), 2u);
    EXPECT_EQ(back->steps[0].output, corpus.steps[0].output);
    EXPECT_EQ(back->steps[1].keys, "1\r");

    // Each entry breaks a different check. The shortened one leaves 8 bytes where the last step
    // needs 2 + 8 + 1 = 11, and the last entry has "stop" where a step header belongs.
    const std::string damaged[] = {
        "",
        "kvt-replay 9 bad\n",                                // emulation out of range
        "kvt-replay 1 name",                                 // header never closed
        bytes.substr(0, bytes.size() - 3),                   // last step cut short
        "kvt-replay 1 x\nstep 1 99999999999999999999\nab\n", // count overflows
        "kvt-replay 1 x\nstep 0 2\nabc\n", // the step's closing newline is missing
        "kvt-replay 1 x\nstop 0 0\n\n",
    };
    for (const std::string& bad : damaged) {
        std::string error;
        EXPECT_FALSE(parse_corpus(bad, &error)) << quoted_bytes(bad);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace trmvue32
