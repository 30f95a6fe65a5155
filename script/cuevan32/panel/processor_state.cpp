// The process's one script-processor state and the string loader over its resource module.
#include "processor_state.h"

#include "win/resource.h"

#include <array>

namespace cuevan {

ScriptProcessorState& processor() {
    static ScriptProcessorState state;
    return state;
}

std::string LoadText(UINT id) {
    std::array<char, 256> text{};
    if (LoadStringA(processor().resources, id, text.data(), int(text.size())) <= 0) return {};
    return text.data();
}

} // namespace cuevan
