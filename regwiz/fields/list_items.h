// Splitting a [Values] text into the items of a list or combo box: double quotes let an
// item hold commas, and a doubled comma between items counts once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

std::vector<std::string> split_list_items(std::string_view text);

} // namespace regwiz
