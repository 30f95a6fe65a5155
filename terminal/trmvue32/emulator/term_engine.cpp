// The engine's parse state: parameter and intermediate collection and parameter access.
#include "term_engine.h"

#include <algorithm>

namespace trmvue32 {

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

void TermEngine::CollectParameter(unsigned char byte) {
    if (param_count_ >= kMaxParams) return;
    if (byte == ';') {
        // A separator first means the first parameter was left empty.
        param_count_ = param_count_ == 0 ? 2 : param_count_ + 1;
        return;
    }
    if (byte < '0' || byte > '9') return;
    if (param_count_ == 0) param_count_ = 1;
    int& value = params_[param_count_ - 1];
    if (value < kParamDigitLimit) value = value * 10 + (byte - '0');
}

int TermEngine::Param(int index, int dflt) const {
    if (index < 0 || index >= param_count_ || params_[index] == 0) return dflt;
    return params_[index];
}

int TermEngine::ParamsAtLeastOne(int value) {
    if (param_count_ == 0) {
        param_count_ = 1;
        params_[0] = value;
    }
    return param_count_;
}

void TermEngine::ClearParams() {
    // Every store (digits, SetParam, ParamsAtLeastOne) extends the count over the slot it
    // writes, so the slots beyond the count are still zero: clearing up to the count is enough,
    // and a printed character (no parameters) costs nothing here.
    std::fill_n(params_.begin(), param_count_, 0);
    param_count_ = 0;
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

void TermEngine::ResetParse() {
    // Runs after every printed character: the clearing of ClearSequence, without its calls.
    current_table_ = ground_table_;
    std::fill_n(params_.begin(), param_count_, 0);
    param_count_ = 0;
    intermediate_count_ = 0;
    counted_bytes_ = 0;
    expected_count_ = 0;
}

} // namespace trmvue32
