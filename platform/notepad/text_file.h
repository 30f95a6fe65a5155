// A text file read for the viewer's edit control: its bytes with every line ending in CR LF, as
// the control breaks lines, and NULs (which would end the text early) shown as blanks; or why
// it cannot be shown.
#pragma once

#include <cstddef>
#include <string>

namespace notepad {

// The largest file shown; beyond it the viewer says so rather than fill memory.
inline constexpr std::size_t kLargestText = 8u * 1024 * 1024;

struct TextForEdit {
    bool shown = false;
    std::string text; // shown: what the control gets
    std::string why;  // not shown: a sentence for the user
};

TextForEdit read_text_for_edit(const char* dos_path);

// The bytes made ready for the control (the step after reading).
std::string text_for_edit(std::string_view bytes);

} // namespace notepad
