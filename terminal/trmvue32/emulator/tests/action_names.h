// The mnemonics of the engine's action ids, for the tests' records of what the parser did.
#pragma once

#include "state_entry.h"

#include <string_view>

namespace trmvue32 {

std::string_view ActionName(Action action);

} // namespace trmvue32
