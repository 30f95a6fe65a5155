// Splitting path lists and converting remote-form entries ("server:path") to UNC paths.
#include "path_entry.h"

#include "win/kernel.h"

namespace kvtut32 {
namespace {

// Byte offsets of the text's characters, stepped with the platform's next-character function so
// that a trail byte is never taken for a separator.
template <class Visit> void for_each_char(std::string_view text, Visit visit) {
    // CharNext needs terminated text, which a view does not promise; the offsets still fit the
    // original view.
    std::string copy(text);
    for (const char* p = copy.c_str(); *p; p = CharNext(p)) visit(size_t(p - copy.c_str()), *p);
}

} // namespace

std::vector<std::string> split_path_list(std::string_view list) {
    std::vector<std::string> entries;
    size_t start = 0;
    for_each_char(list, [&](size_t at, char c) {
        if (c != ';') return;
        // In "a;;b" the ";" at 1 yields "a" and moves start to 2; the one at 2 is not past start
        // and yields nothing.
        if (at > start) entries.emplace_back(list.substr(start, at - start));
        start = at + 1;
    });
    if (start < list.size()) entries.emplace_back(list.substr(start));
    return entries;
}

std::optional<std::string> convert_path_entry(std::string_view entry) {
    std::optional<std::string> unchanged;
    // Stays empty for an entry over the limit, so the early returns below refuse it rather than
    // cut it.
    if (entry.size() <= converted_entry_limit) unchanged = std::string(entry);
    if (entry.empty() || !IsCharAlpha(entry[0])) return unchanged;
    size_t last_colon = std::string_view::npos;
    bool remainder_has_backslash = false;
    for_each_char(entry, [&](size_t at, char c) {
        if (c == ':') {
            last_colon = at;
            // Only backslashes after the last colon count, so a new colon clears the flag.
            remainder_has_backslash = false;
        } else if (c == '\\') {
            remainder_has_backslash = true;
        }
    });
    // A colon at offset 1 follows a single letter, as in C:\DIR, and means a drive.
    if (last_colon == std::string_view::npos || last_colon == 1) return unchanged;
    std::string_view server = entry.substr(0, last_colon);
    std::string_view remainder = entry.substr(last_colon + 1);
    // A leading "/" is the separator only when no backslash follows: "srv:/vol" gives "\\srv/vol",
    // but "srv:/a\b" gives "\\srv\/a\b".
    bool starts_with_separator =
        !remainder.empty() &&
        (remainder[0] == '\\' || (remainder[0] == '/' && !remainder_has_backslash));
    std::string unc = "\\\\";
    unc += server;
    if (!starts_with_separator) unc += '\\';
    unc += remainder;
    if (unc.size() > converted_entry_limit) return std::nullopt;
    return unc;
}

bool ends_with_path_separator(std::string_view text) {
    char last = '\0';
    for_each_char(text, [&](size_t, char c) { last = c; });
    return last == '/' || last == ':' || last == '\\';
}

} // namespace kvtut32
