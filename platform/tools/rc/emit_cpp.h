// Turns compiled resources into the C++ source that links them into a module: the data
// arrays and the directory `kvt_module_resources` that the module record points at.
#pragma once

#include "resource.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::rc {

std::string emit_cpp(std::vector<Resource> resources, std::string_view source_name);

} // namespace kvt::rc
