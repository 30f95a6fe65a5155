// The script processor's command line as the terminal writes it: each of the script path, the
// DDE service and the DDE topic led by its length and a blank, then the terminal's window
// handle in decimal. Taking each text by its length lets it hold blanks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cuevan {

struct ScriptCommandLine {
    std::string script_path;
    std::string service;
    std::string topic;
    std::string window_text;
};

inline constexpr std::size_t max_command_text = 255;
inline constexpr std::size_t max_window_text = 15;

// How many of the four texts were found (0 to 4); longer texts are cut to their limits.
int ParseScriptCommandLine(std::string_view line, ScriptCommandLine& out);

// A value of a private settings file without its comment (from the first ";") and trailing
// white space: 1 when text remains, else 0 (an empty value empties the buffer).
int ReadWindowsIniValue(const char* file, const char* section, const char* key,
                        const char* fallback, char* buffer, int size);

} // namespace cuevan
