// The terminal functions the function-list window shows for each emulation family, column by
// column, and the moves of its selection.
#pragma once

#include "kbdlay32.h"

#include <span>

namespace kbdlay32 {

struct FnListItems {
    std::span<const KEYMAPENTRY> items; // terminal-function entries; 0 is an empty cell
    int per_column;
};
FnListItems FunctionListItems(int family);

// The next (step 1) or previous (step -1) non-empty item from selected, wrapping at the ends;
// selected itself when there is no other.
int StepSelection(std::span<const KEYMAPENTRY> items, int selected, int step);

} // namespace kbdlay32
