// The launcher's languages: each button's control, the code the dialog ends with and the
// folder under "install" that holds that language's installation engine.
#pragma once

#include <array>
#include <string_view>

namespace gosetup {

struct Language {
    int control;
    int code;                // the dialog's result
    std::string_view folder; // empty for Cancel
};

inline constexpr int cancel_code = 2;

inline constexpr std::array<Language, 11> languages{{
    {1006, 1001, "english"},
    {1007, 1002, "francais"},
    {1008, 1003, "italiano"},
    {1009, 1004, "deutsch"},
    {1011, 1005, "espanol"},
    {1010, 1006, "dutch"},
    {1012, 1007, "nihongo"},
    {1013, 1008, "korean"},
    {1014, 1009, "china1"},
    {1015, 1010, "china2"},
    {2, cancel_code, ""},
}};

// The folder of a dialog result; any code not in the table is English's.
constexpr std::string_view folder_of(int code) {
    for (const Language& l : languages)
        if (l.code == code && !l.folder.empty()) return l.folder;
    return "english";
}

} // namespace gosetup
