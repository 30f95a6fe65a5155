// The access file's path as every export finds it.
#pragma once

#include <string>

namespace kvtacc32 {

std::string access_file_path();

} // namespace kvtacc32
