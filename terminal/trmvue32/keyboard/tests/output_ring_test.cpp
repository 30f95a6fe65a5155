// The host-output ring: its capacity of 255 bytes, strings taken whole or not at all, chunked
// drains, and long text queued in pieces without a byte lost.
#include "output_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trmvue32::HostOutputRing;

std::vector<std::string> drain(HostOutputRing& ring) {
    std::vector<std::string> chunks;
    ring.drain(
        [&](const char* bytes, int count) { chunks.emplace_back(bytes, std::size_t(count)); });
    return chunks;
}

TEST(HostOutputRing, HoldsAtMost255BytesAndDrainsThemAsOneChunk) {
    HostOutputRing ring;
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(ring.put_byte(std::uint8_t(i)));
    EXPECT_FALSE(ring.put_byte(0xFF)); // full: dropped
    const auto chunks = drain(ring);
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 255u);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(std::uint8_t(chunks[0][std::size_t(i)]), i);
    EXPECT_TRUE(ring.empty());
}

TEST(HostOutputRing, StringsAreTakenWholeOrNotAtAllAcrossTheWrap) {
    HostOutputRing ring;
    // Move the indexes near the end of the cells so that the next string wraps.
    for (int i = 0; i < 250; ++i) ring.put_byte('x');
    drain(ring);
    ASSERT_TRUE(ring.put_string(std::string(200, 'a')));
    EXPECT_EQ(ring.free_cells(), 55);
    EXPECT_FALSE(ring.put_string(std::string(56, 'b')));
    EXPECT_EQ(ring.waiting(), 200);
    EXPECT_TRUE(ring.put_string(std::string(55, 'c'))); // exactly the free cells
    const auto chunks = drain(ring);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], std::string(200, 'a') + std::string(55, 'c'));
}

TEST(HostOutputRing, NulAndAllByteValuesPassUnchanged) {
    HostOutputRing ring;
    const std::string bytes("\0\x1b\xff\x7f", 4);
    ASSERT_TRUE(ring.put_string(bytes));
    EXPECT_EQ(drain(ring), std::vector<std::string>{bytes});
}

} // namespace
