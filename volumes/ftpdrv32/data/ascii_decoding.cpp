// ASCII decoders of the file streams.
#include "data/ascii_decoding.h"

namespace ftpdrv {

std::size_t drop_nul_after_cr(std::span<char> block, bool& after_cr) {
    std::size_t kept = 0;
    for (char byte : block) {
        const bool drop = after_cr && byte == '\0';
        after_cr = byte == '\r';
        // kept never overtakes the read position, so compacting in place overwrites no unread
        // byte. Only the first NUL after a CR goes.
        if (!drop) block[kept++] = byte;
    }
    return kept;
}

RecordDecoder::Step RecordDecoder::decode(std::span<const char> input, std::span<char> out) {
    Step step;
    while (step.produced < out.size()) {
        // Each pass writes at most one byte, so decoding can stop whenever out is full. The 01 is
        // consumed only with its LF; if out fills after the CR, the next call's input must start
        // at that 01.
        if (state_ == 3) {
            out[step.produced++] = '\n';
            ++step.consumed; // the 01 of the end of record
            state_ = 1;
            continue;
        }
        if (step.consumed >= input.size()) break;
        const char byte = input[step.consumed];
        if (state_ == 1) {
            ++step.consumed;
            if (byte == '\xff')
                state_ = 2;
            else
                out[step.produced++] = byte;
        } else if (state_ == 2) {
            if (byte == '\x01') {
                out[step.produced++] = '\r';
                state_ = 3;
            } else if (byte == '\x02' || byte == '\x03') {
                // Bytes behind the end marker stay unconsumed, and no line end is written for it.
                ++step.consumed;
                state_ = 1;
                step.end_of_file = true;
                break;
            } else {
                // The byte after this FF is not consumed yet; state 4 writes it next, so FF 41
                // comes out unchanged.
                out[step.produced++] = '\xff';
                state_ = 4;
            }
        } else { // 4: the byte after an FF that was data
            out[step.produced++] = byte;
            ++step.consumed;
            state_ = 1;
        }
    }
    return step;
}

} // namespace ftpdrv
