// Whether a name a list hands an operation stands for a directory: the list's own kind where
// it knows one, else the file system's attributes of the name.
#pragma once

#include "volsw32.h"

#include <string>
#include <vector>

namespace zlkfmg32 {

// Asks the file system; false when it cannot say.
bool name_is_directory(HGLOBAL fs, const char* name);

// The names of the list that stand for directories, in list order.
std::vector<std::string> directory_names(HGLOBAL fs, HGLOBAL names);

} // namespace zlkfmg32
