// The WAITFOR matcher against std::string_view::find as the independent reference: the first
// match of a text in a stream, however the stream is cut into pieces, and the stream's tail
// kept for the reads after a time-out.
#include "stream_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using cuevan::StreamMatcher;

// Feeds the stream in pieces of `piece` bytes; the end of the first match, or npos.
std::size_t match_end(std::string_view text, std::string_view stream, std::size_t piece) {
    StreamMatcher m;
    m.reset(text);
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        bool found = false;
        const std::string_view part = stream.substr(at, piece);
        const std::size_t used = m.feed_until_match(part, found);
        if (found) return at + used;
    }
    return std::string_view::npos;
}

std::size_t reference_end(std::string_view text, std::string_view stream) {
    const std::size_t at = stream.find(text);
    return at == std::string_view::npos ? at : at + text.size();
}

TEST(StreamMatcher, FindsWhatFindFindsWhateverThePieces) {
    struct Case {
        const char* text;
        const char* stream;
    };
    // Texts with repeated prefixes, where a naive restart after a partial match misses.
    const Case cases[] = {
        {"login: ", "\r\nlogin: "}, {"aab", "aaab"},
        {"abab", "abacababx"},      {"Password: ", "Pass Password: x"},
        {"$ ", "no prompt here"},   {"aaaa", "aaa"},
        {"abcabd", "abcabcabd"},    {"x", "x"},
    };
    for (const Case& c : cases)
        for (std::size_t piece = 1; piece <= 10; ++piece)
            EXPECT_EQ(match_end(c.text, c.stream, piece), reference_end(c.text, c.stream))
                << c.text << " in " << c.stream << " by " << piece;
}

TEST(StreamMatcher, AgreesWithFindOnRandomStreams) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter(0, 2);
    for (int round = 0; round < 2000; ++round) {
        std::string text, stream;
        for (int i = 1 + round % 6; i > 0; --i) text += char('a' + letter(random));
        for (int i = 0; i < 40; ++i) stream += char('a' + letter(random));
        EXPECT_EQ(match_end(text, stream, 1 + round % 7), reference_end(text, stream))
            << text << " in " << stream;
    }
}

TEST(StreamMatcher, KeepsTheTailSinceTheLastMatch) {
    StreamMatcher m;
    m.reset("ok?");
    bool found = false;
    m.feed_until_match("abcdefgh", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(m.tail(), "fgh");
    m.reset("ok?");
    m.feed_until_match("x", found);
    EXPECT_EQ(m.tail(), "x");
    m.feed_until_match("yok?", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m.tail(), "");
}

} // namespace
