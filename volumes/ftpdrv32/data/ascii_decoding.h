// The decoders of ASCII data on the way in: the NVT form CR NUL of a bare CR in file
// structure, and the FF control codes of record structure. Both keep their state between
// blocks, since a pair may be split by the network.
#pragma once

#include <cstddef>
#include <span>

namespace ftpdrv {

// Compacts the block in place, dropping a NUL that directly follows a CR; the new length.
std::size_t drop_nul_after_cr(std::span<char> block, bool& after_cr);

class RecordDecoder {
  public:
    struct Step {
        std::size_t consumed = 0;
        std::size_t produced = 0;
        bool end_of_file = false;
    };
    // Decodes input into out until either is used up or the end of the file is seen.
    Step decode(std::span<const char> input, std::span<char> out);

  private:
    int state_ = 1; // 1 data, 2 after FF, 3 LF of an end of record to emit, 4 escaped byte to emit
};

} // namespace ftpdrv
