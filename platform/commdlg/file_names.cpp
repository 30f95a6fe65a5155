// Filters, wildcards and DOS path pieces for the file dialogs.
#include "file_names.h"

#include <cctype>
#include <cstring>

namespace kvt::commdlg {
namespace {

// A filter list from a caller is bounded, so a list missing its final null cannot run away.
constexpr size_t longest_filter_list = 32 * 1024;

// Takes filter strings and paths apart by text alone, without asking the file system.
// parse_filters() splits the caller's list into entries through split_patterns(), and
// matches_any() tries a name against such patterns by way of matches_pattern() and glob(). The
// path functions all rest on name_offset(), so they agree on where the directory ends and the name
// begins.
char fold(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Each star first matches nothing; on a later mismatch the scan returns to just after the latest
// star and lets it take one more character. For "aab" against "*ab", the second "a" fails against
// "b", so the star takes the first "a" and the rest matches.
bool glob(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

} // namespace

std::vector<std::string> split_patterns(std::string_view patterns) {
    std::vector<std::string> out;
    size_t start = 0;
    // The last piece has no semicolon, so end becomes the size and start passes it, ending the
    // loop. Empty pieces are dropped: "*.c;;*.h" gives two patterns.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        std::string_view one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty()) out.emplace_back(one);
        start = end + 1;
    }
    return out;
}

std::vector<Filter> parse_filters(LPCSTR pairs) {
    std::vector<Filter> out;
    if (!pairs) return out;
    size_t at = 0;
    while (at < longest_filter_list && pairs[at]) {
        size_t description_length = strnlen(pairs + at, longest_filter_list - at);
        std::string description(pairs + at, description_length);
        at += description_length + 1;
        // A description with no pattern after it is dropped, and an empty string where a
        // description should start ends the list.
        if (at >= longest_filter_list || !pairs[at]) break;
        size_t pattern_length = strnlen(pairs + at, longest_filter_list - at);
        out.push_back({description, split_patterns(std::string_view(pairs + at, pattern_length))});
        at += pattern_length + 1;
    }
    return out;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matches_pattern(std::string_view name, std::string_view pattern) {
    // "*.*" has to be settled here because glob() would demand a real dot and refuse a name such
    // as "README".
    if (pattern == "*.*" || pattern == "*") return true;
    if (glob(name, pattern)) return true;
    // "name.*" also takes "name".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return glob(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns) {
    for (const std::string& p : patterns)
        if (matches_pattern(name, p)) return true;
    return false;
}

bool valid_file_name(std::string_view name) {
    if (name.empty()) return false;
    // The control character test comes first and also catches a null, for which strchr would find
    // the string's own terminator.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>|\"*?", c)) return false;
    return true;
}

std::string join_path(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && !is_separator(out.back())) out += '\\';
    out += name;
    return out;
}

std::string resolve_typed(std::string_view dir, std::string_view typed) {
    const bool has_drive =
        typed.size() >= 2 && typed[1] == ':' && std::isalpha(static_cast<unsigned char>(typed[0]));
    const bool unc = typed.size() >= 2 && is_separator(typed[0]) && is_separator(typed[1]);
    if (has_drive || unc) return std::string(typed);
    // A leading separator means the root of the current drive: "\TEMP" typed in "C:\DATA" becomes
    // "C:\TEMP".
    if (!typed.empty() && is_separator(typed[0])) {
        const bool dir_has_drive = dir.size() >= 2 && dir[1] == ':';
        return std::string(dir_has_drive ? dir.substr(0, 2) : std::string_view{}) +
               std::string(typed);
    }
    return join_path(dir, typed);
}

size_t name_offset(std::string_view path) {
    size_t last = path.find_last_of("\\/");
    if (last != std::string_view::npos) return last + 1;
    // A drive without a separator still ends the directory: in "C:A.TXT" the name starts at 2.
    if (path.size() >= 2 && path[1] == ':') return 2;
    return 0;
}

std::string directory_part(std::string_view path) {
    size_t at = name_offset(path);
    std::string dir(path.substr(0, at));
    // "C:\" keeps its backslash, because "C:" alone means that drive's current directory.
    // "C:\DATA\A.TXT" gives "C:\DATA", and a bare name gives an empty string.
    bool root = dir.size() == 3 && dir[1] == ':';
    if (!root && dir.size() > 1 && is_separator(dir.back())) dir.pop_back();
    return dir;
}

std::string_view name_part(std::string_view path) {
    return path.substr(name_offset(path));
}

bool has_extension(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot + 1 < name.size();
}

size_t extension_offset(std::string_view path) {
    size_t start = name_offset(path);
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: "C:\V1.0\README" has its dot at 5 and its name at
    // 8, so the result is the length, 14, meaning no extension.
    if (dot == std::string_view::npos || dot < start || dot + 1 >= path.size()) return path.size();
    return dot + 1;
}

} // namespace kvt::commdlg
