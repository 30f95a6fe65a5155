// Sequence files: the [Defaults] that start a sequence and, in tabbed mode, its tabs.
#pragma once

#include "files/profile_text.h"

#include <string>
#include <vector>

namespace regwiz {

struct SequenceTab {
    std::string caption; // [TabButtons] Tab<n>
    std::string screen;  // [TabFRMFiles] Tab<n>, empty when missing
};

struct SequenceFile {
    ProfileText text;
    std::string first_screen;
    std::string ini_file = "MARLOWEN.INI";
    bool tabbed = false;
    std::string next_sequence;
    std::string ini_section = "Register";
    std::vector<SequenceTab> tabs;
};

// A plain sequence needs its first screen and a tabbed one its first tab's screen;
// either missing is a fault of the file.
Result<SequenceFile> read_sequence_file(ProfileText text);

} // namespace regwiz
