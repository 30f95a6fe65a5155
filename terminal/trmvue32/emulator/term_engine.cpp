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
