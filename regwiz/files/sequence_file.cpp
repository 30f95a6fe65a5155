// Reading a sequence file's [Defaults] and tabs.
#include "files/sequence_file.h"

namespace regwiz {

// Moves the text into the result first and reads the settings back out of it, so the caller gets
// the values together with the text they came from. TABCTRL then decides what the file must
// supply: numbered tabs, or one first screen.
Result<SequenceFile> read_sequence_file(ProfileText text) {
    SequenceFile seq;
    seq.text = std::move(text);
    const ProfileText& t = seq.text;
    seq.first_screen = t.text("Defaults", "FirstScreen", "", 24);
    seq.ini_file = t.text("Defaults", "IniFile", "MARLOWEN.INI", 36);
    seq.tabbed = t.number("Defaults", "TABCTRL", 0) != 0;
    seq.next_sequence = t.text("Defaults", "NextSequence", "", 260);
    seq.ini_section = t.text("Defaults", "IniSection", "Register", 260);
    const ProfileSection* defaults = t.section("Defaults");
    int defaults_line = defaults ? defaults->line : 0;
    if (seq.tabbed) {
        // Tab numbers must run without a gap: with Tab1, Tab2 and Tab4 the loop ends at 3 and Tab4
        // is not read.
        for (int n = 1;; ++n) {
            std::string key = "Tab" + std::to_string(n);
            if (t.find("TabButtons", key) == nullptr) break;
            seq.tabs.push_back(
                {t.text("TabButtons", key, "", 36), t.text("TabFRMFiles", key, "", 36)});
        }
        // A later tab without a screen is let through with an empty name.
        if (seq.tabs.empty() || seq.tabs.front().screen.empty())
            return t.error(defaults_line,
                           "tabbed sequence without [TabButtons] Tab1 and [TabFRMFiles] Tab1");
    } else if (seq.first_screen.empty()) {
        return t.error(defaults_line, "Error: 'FirstScreen' not defined");
    }
    return seq;
}

} // namespace regwiz
