// The candidate addresses of an own address and which datagrams count as a display manager's
// answer to one of them.
#include "broadcast_candidates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>

using namespace sysprobe;

namespace {

// Addresses travel through these tests as host-order integers: ip() makes one from dotted text,
// and text() turns results back so that a failure prints readable addresses. The tests follow a
// detection from end to end: the list of candidates an own address yields, the decision whether a
// received datagram counts for one candidate, and the guesses used when nothing counted.
uint32_t ip(const char* dotted) {
    return ntohl(::inet_addr(dotted));
}

// inet_ntoa returns a buffer that a later call overwrites, so the text is copied into a string
// before it leaves.
std::string text(uint32_t address) {
    in_addr in{htonl(address)};
    return ::inet_ntoa(in);
}

} // namespace

TEST(BroadcastCandidates, EachSubnetWidthOnceThenTheLimitedBroadcast) {
    // Worked out by hand from 10.1.2.3 = 00001010.00000001.00000010.00000011: setting a bit
    // that is already set repeats the previous candidate (k = 2, 10 and 17).
    const std::vector<std::string> expected = {
        "10.1.2.3",       "10.1.2.7",       "10.1.2.15",     "10.1.2.31",     "10.1.2.63",
        "10.1.2.127",     "10.1.2.255",     "10.1.3.255",    "10.1.7.255",    "10.1.15.255",
        "10.1.31.255",    "10.1.63.255",    "10.1.127.255",  "10.1.255.255",  "10.3.255.255",
        "10.7.255.255",   "10.15.255.255",  "10.31.255.255", "10.63.255.255", "10.127.255.255",
        "10.255.255.255", "255.255.255.255"};
    std::vector<std::string> got;
    for (const Candidate& c : broadcast_candidates(ip("10.1.2.3"))) got.push_back(text(c.address));
    EXPECT_EQ(got, expected);
    std::vector<Candidate> c = broadcast_candidates(ip("10.1.2.3"));
    EXPECT_EQ(c[13].host_bits, 16) << "each candidate keeps the width that made it";
    EXPECT_EQ(c.back().host_bits, 32);
}

TEST(BroadcastCandidates, OnlyAnXdmcpAnswerFromInsideTheSubnetCounts) {
    const uint32_t own = ip("192.168.5.20");
    const Candidate slash24{ip("192.168.5.255"), 8};
    const Candidate limited{limited_broadcast, 32};
    // Willing: header, then authentication name, host name and status, each as an ARRAY8.
    const std::vector<uint8_t> willing = {0, 1, 0, 5, 0, 10, 0, 0, 0, 2, 'd', 'm', 0, 2, 'o', 'k'};
    // Just the opcode changes, from 5 (Willing) to 6 (Unwilling), because a refusal also proves
    // that the broadcast arrived.
    std::vector<uint8_t> unwilling = willing;
    unwilling[3] = 6;
    std::vector<uint8_t> query = {0, 1, 0, 2, 0, 1, 0, 0};
    std::vector<uint8_t> wrong_version = willing;
    wrong_version[1] = 2;
    // The header now claims 20 bytes while 10 follow it. At 16 bytes in all, the datagram is well
    // below the 64-byte buffer, so truncation cannot explain the difference.
    std::vector<uint8_t> short_length = willing;
    short_length[5] = 20;
    // These 64 bytes fill the buffer size passed below, so the rest may have been cut off and the
    // declared length cannot be held against it.
    std::vector<uint8_t> cut(64, 0);
    cut[1] = 1, cut[3] = 5, cut[4] = 1; // declares 256 bytes, 64 arrived

    struct Case {
        const char* what;
        Candidate candidate;
        const char* sender;
        uint16_t port;
        const std::vector<uint8_t>* datagram;
        bool counts;
    };
    const Case cases[] = {
        {"willing from the subnet", slash24, "192.168.5.1", 177, &willing, true},
        {"unwilling from the subnet", slash24, "192.168.5.200", 177, &unwilling, true},
        {"from another subnet", slash24, "192.168.6.1", 177, &willing, false},
        {"from another port", slash24, "192.168.5.1", 5353, &willing, false},
        {"not an answer", slash24, "192.168.5.1", 177, &query, false},
        {"another version", slash24, "192.168.5.1", 177, &wrong_version, false},
        {"length that does not match", slash24, "192.168.5.1", 177, &short_length, false},
        {"cut to the buffer", slash24, "192.168.5.1", 177, &cut, true},
        {"anyone on the link for the limited broadcast", limited, "10.9.9.9", 177, &willing, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers_candidate(c.candidate, own, ip(c.sender), c.port, *c.datagram, 64),
                  c.counts)
            << c.what;
}

TEST(BroadcastCandidates, FallBackGuesses) {
    EXPECT_EQ(text(broadcast_for_mask(ip("192.168.5.20"), ip("255.255.255.0"))), "192.168.5.255");
    EXPECT_EQ(text(classful_broadcast(ip("10.1.2.3"))), "10.255.255.255");
    EXPECT_EQ(text(classful_broadcast(ip("172.16.3.4"))), "172.16.255.255");
    EXPECT_EQ(text(classful_broadcast(ip("192.168.5.20"))), "192.168.5.255");
    // 127 and 191 are the last first octets of classes A and B, so a class boundary that is off by
    // one shows up here.
    EXPECT_EQ(text(classful_broadcast(ip("127.0.0.1"))), "127.255.255.255");
    EXPECT_EQ(text(classful_broadcast(ip("191.255.0.1"))), "191.255.255.255");
}
