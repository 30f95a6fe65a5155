// The names of the listing benchmark's files: the n numbers 0..n-1 in a scattered order (7919
// is prime, so i * 7919 mod n visits each once for any n it does not divide), a third of
// them .dat and the rest .txt, so that the sort has work to do.
#pragma once

#include <cstdint>
#include <string>

namespace zlkfmg32 {

inline std::string listing_file_name(int i, int count) {
    // In 64 bits: i * 7919 passes 2^31 from i = 271,185 on.
    const std::int64_t number = std::int64_t(i) * 7919 % count;
    return "file" + std::to_string(number) + (i % 3 ? ".txt" : ".dat");
}

} // namespace zlkfmg32
