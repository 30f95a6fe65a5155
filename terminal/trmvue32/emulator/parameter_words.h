// Eight bytes of a control sequence's parameters at a time: the byte lanes of a word classified
// as digits and separators, and the numbers of up to five digits converted whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trmvue32 {

namespace parameter_words {

constexpr std::uint64_t kLanes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of `x` whose value is `bound` (1..128) or more.
constexpr std::uint64_t lanes_at_least(std::uint64_t x, unsigned bound) {
    return (((x & kLowBits) + kLanes * (0x80 - bound)) | x) & kHighBits;
}

// The number whose `count` digits (1..5, so that the digit limit is never reached) are the byte
// lanes of `digits` from `from` on, the most significant first: they are moved to the top of the
// word behind leading zeros, and the eight lanes are combined in pairs, fours and the whole.
constexpr int number_of(std::uint64_t digits, std::size_t from, std::size_t count) {
    std::uint64_t lanes = (digits >> (8 * from)) << (8 * (8 - count));
    lanes = lanes * 10 + (lanes >> 8);
    lanes = (((lanes & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((lanes >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
    return static_cast<int>(lanes & 0xFFFFFFFFu);
}
static_assert(number_of(0x0000000403020100ull, 1, 4) == 1234);
static_assert(number_of(0x0000000000000009ull, 0, 1) == 9);
static_assert(number_of(0x0000090909090900ull, 1, 5) == 99999);

} // namespace parameter_words

} // namespace trmvue32
