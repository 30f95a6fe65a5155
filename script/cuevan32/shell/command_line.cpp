// Parsing the command line by its length-led texts, and reading one settings value.
#include "command_line.h"

#include "win/kernel.h"

#include <cstring>

namespace cuevan {
namespace {

// Reads "<length> <text>" at pos: the text is that many characters after the blank (fewer
// when the line ends first). False when nothing is left at pos.
bool take_counted(std::string_view line, std::size_t& pos, std::string& text) {
    if (pos >= line.size()) return false;
    const std::size_t blank = line.find(' ', pos);
    const std::string_view number =
        line.substr(pos, blank == std::string_view::npos ? std::string_view::npos : blank - pos);
    // The length is the run of decimal digits the number starts with; anything else counts 0.
    std::size_t length = 0;
    for (char c : number) {
        if (c < '0' || c > '9') break;
        length = std::min<std::size_t>(length * 10 + std::size_t(c - '0'), line.size());
    }
    if (blank == std::string_view::npos) {
        text.clear();
        pos = line.size();
        return true;
    }
    const std::size_t start = blank + 1;
    text = std::string(line.substr(start, length));
    pos = std::min(line.size(), start + length);
    return true;
}

// After a text: the blank that separates it from the next one.
bool skip_separator(std::string_view line, std::size_t& pos) {
    if (pos >= line.size()) return false;
    if (line[pos] == ' ') ++pos;
    return pos < line.size();
}

void cut(std::string& text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
}

} // namespace

int ParseScriptCommandLine(std::string_view line, ScriptCommandLine& out) {
    out = ScriptCommandLine{};
    std::size_t pos = 0;
    if (!take_counted(line, pos, out.script_path)) return 0;
    cut(out.script_path, max_command_text);
    if (!skip_separator(line, pos) || !take_counted(line, pos, out.service)) return 1;
    cut(out.service, max_command_text);
    if (!skip_separator(line, pos) || !take_counted(line, pos, out.topic)) return 2;
    cut(out.topic, max_command_text);
    if (!skip_separator(line, pos)) return 3;
    out.window_text = std::string(line.substr(pos));
    cut(out.window_text, max_window_text);
    return 4;
}

int ReadWindowsIniValue(const char* file, const char* section, const char* key,
                        const char* fallback, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const DWORD got = GetPrivateProfileStringA(section, key, fallback, buffer, DWORD(size), file);
    if (got == 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (char* comment = std::strchr(buffer, ';'); comment != nullptr) *comment = '\0';
    std::size_t length = std::strlen(buffer);
    while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\t' ||
                          buffer[length - 1] == '\r' || buffer[length - 1] == '\n'))
        buffer[--length] = '\0';
    return length > 0 ? 1 : 0;
}

} // namespace cuevan
