// Turns compiled resources into the C++ source that links them into a module: the data
// arrays and the directory `kvt_module_resources` that the module record points at, and the
// image of the same resources in the section ".kvtrsrc".
#pragma once

#include "resource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::rc {

// The position-independent image of the resources (see resource_image.h), in the order given.
std::vector<uint8_t> resource_image(const std::vector<Resource>& resources);

std::string emit_cpp(std::vector<Resource> resources, std::string_view source_name);

} // namespace kvt::rc
