// The engine's parse state: parameter and intermediate collection and parameter access.
#include "term_engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace trmvue32 {

namespace {

constexpr std::uint64_t kLanes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

constexpr bool is_parameter_byte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || byte == ';';
}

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

} // namespace

int TermEngine::Collect(CollectKind kind, unsigned char byte) {
    switch (kind) {
    case CollectKind::Parameter:
        CollectParameter(byte);
        return 0;
    case CollectKind::Intermediate:
        AppendIntermediate(byte);
        return 0;
    case CollectKind::Ignore:
        return 0;
    case CollectKind::String:
        return CollectString(byte);
    }
    return 1; // an unknown kind ends the sequence
}

// The parameters of nearly every sequence are a few short numbers, which end within the first
// eight bytes: those bytes are classified and the numbers converted a word at a time.
inline std::size_t TermEngine::CollectShortParameterRun(std::span<const unsigned char> bytes) {
    if constexpr (std::endian::native != std::endian::little) return kNotShort;
    // Only a sequence's first run: the parameters it extends are all zero, as the slots beyond
    // the count always are.
    if (bytes.size() < 8 || param_count_ != 0) return kNotShort;
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), sizeof word);
    const std::uint64_t digits = word ^ (kLanes * '0'); // a digit's lane holds its value
    const std::uint64_t not_digit = lanes_at_least(digits, 10);
    const std::uint64_t separator = ~lanes_at_least(word ^ (kLanes * ';'), 1) & kHighBits;
    const std::uint64_t stop = not_digit & ~separator;
    if (stop == 0) return kNotShort; // the run goes on beyond the word
    const auto length = static_cast<std::size_t>(std::countr_zero(stop)) / 8;
    const std::uint64_t in_run = (std::uint64_t{1} << (8 * length)) - 1;
    std::uint64_t separators = separator & in_run;
    int count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to =
            separators == 0 ? length : static_cast<std::size_t>(std::countr_zero(separators)) / 8;
        if (to - from > 5) {
            // Six digits may reach the limit at which digits stop counting: the byte loop takes
            // the run from the start, on the zero slots it found.
            std::fill_n(params_.begin(), count, 0);
            return kNotShort;
        }
        if (to > from) {
            if (count == 0) count = 1;
            params_[static_cast<std::size_t>(count - 1)] = number_of(digits, from, to - from);
        }
        if (separators == 0) break;
        // A separator first means the first parameter was left empty.
        count = count == 0 ? 2 : count + 1;
        separators &= separators - 1;
        from = to + 1;
    }
    param_count_ = count;
    return length;
}

std::size_t TermEngine::CollectParameterRun(std::span<const unsigned char> bytes) {
    if (const std::size_t taken = CollectShortParameterRun(bytes); taken != kNotShort) return taken;
    const std::size_t size = bytes.size();
    int count = param_count_;
    // The digits go into the last parameter counted, or the first while none is.
    std::size_t slot = count == 0 ? 0 : static_cast<std::size_t>(count - 1);
    int value = params_[slot];
    std::size_t at = 0;
    while (at < size) {
        if (count >= kMaxParams) {
            // The store is full: the rest of the run changes nothing.
            while (at < size && is_parameter_byte(bytes[at])) ++at;
            break;
        }
        const std::size_t digits = at;
        for (; at < size; ++at) {
            const unsigned digit = static_cast<unsigned>(bytes[at]) - '0';
            if (digit > 9) break;
            if (value < kParamDigitLimit) value = value * 10 + static_cast<int>(digit);
        }
        if (at != digits && count == 0) count = 1;
        if (at == size || bytes[at] != ';') break;
        // A separator first means the first parameter was left empty.
        params_[slot] = value;
        count = count == 0 ? 2 : count + 1;
        slot = static_cast<std::size_t>(count - 1);
        value = params_[slot];
        ++at;
    }
    params_[slot] = value;
    param_count_ = count;
    return at;
}

int TermEngine::ParamsAtLeastOne(int value) {
    if (param_count_ == 0) {
        param_count_ = 1;
        params_[0] = value;
    }
    return param_count_;
}

void TermEngine::ClearSequence() {
    ClearParams();
    intermediate_count_ = 0;
}

void TermEngine::SetParam(int index, int value) {
    if (index < 0 || index >= kMaxParams) return;
    params_[index] = value;
    if (param_count_ < index + 1) param_count_ = index + 1;
}

void TermEngine::AppendIntermediate(unsigned char byte) {
    if (intermediate_count_ < kMaxIntermediates) intermediates_[intermediate_count_++] = byte;
}

} // namespace trmvue32
