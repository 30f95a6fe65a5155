// The engine's parse state: parameter and intermediate collection and parameter access.
#include "term_engine.h"

#include <algorithm>

namespace trmvue32 {

namespace {

constexpr bool is_parameter_byte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || byte == ';';
}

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

std::size_t TermEngine::CollectParameterLoop(std::span<const unsigned char> bytes) {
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
