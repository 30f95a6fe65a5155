// The terminal's command line: an optional profile file and the options /host, /termtype and
// /port (also written with "-", in any case), each followed by its value.
#pragma once

#include "app_state.h"

#include <string_view>

namespace trmvue32 {

CommandLineArgs ParseCommandLine(std::string_view command_line);

} // namespace trmvue32
