// The shared pieces of the listing parsers.
#include "listing/listing_fields.h"

#include <algorithm>
#include <cctype>

namespace ftpdrv {

namespace {
constexpr unsigned kFilterDirs = 1;  // FSL_DIRS
constexpr unsigned kFilterFiles = 2; // FSL_FILES
// The dot counts towards this limit.
constexpr std::size_t kJoinedNameLimit = 79;

// The cast comes first because toupper is undefined for negative values, which bytes above 127
// become where char is signed.
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
} // namespace

// Counts the steps from blank to non-blank, so runs of blanks and blanks at either end add
// nothing: "  a  b " gives 2.
std::size_t count_fields(std::string_view line) {
    std::size_t count = 0;
    bool in_field = false;
    for (char c : line) {
        const bool blank = is_field_blank(c);
        if (!blank && !in_field) ++count;
        in_field = !blank;
    }
    return count;
}

std::string_view skip_blanks(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_field_blank(text[at])) ++at;
    return text.substr(at);
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_field_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // std::equal reads prefix.size() characters of text, so a shorter text must be turned away
    // first.
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return upper(a) == upper(b); });
}

bool classify_is_directory(std::string_view column) {
    return starts_with_ignoring_case(column, "<DIR>") || starts_with_ignoring_case(column, "DIR");
}

// The refusal value 0 equals kKindUnknown, so a caller has to test for it before storing it as a
// kind.
std::uint8_t kind_for(bool directory, unsigned filter) {
    if (directory) return (filter & kFilterDirs) ? kKindDirectory : 0;
    return (filter & kFilterFiles) ? kKindFile : 0;
}

ParsedLine finish_entry(std::string_view name, std::uint8_t kind, char separator,
                        const ListingContext& context) {
    if (!context.pattern) {
        // With '/', "pub/a.txt" becomes "a.txt"; "pub/" becomes empty and is refused below.
        const auto cut = name.rfind(separator);
        if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    }
    // The default ParsedLine carries kLineSkipped, so read_listing goes on to the next line.
    if (name.empty() || name == "." || name == "..") return {};
    ParsedLine entry;
    entry.name.assign(name);
    entry.kind = kind;
    entry.result = static_cast<int>(entry.name.size());
    return entry;
}

bool join_with_extension(std::string_view base, std::string_view extension, std::string& out) {
    // A base of 75 with an extension of 3 makes 79 and passes; 76 is refused, leaving out
    // untouched.
    if (base.size() + 1 + extension.size() > kJoinedNameLimit) return false;
    out.assign(base);
    out += '.';
    out.append(extension);
    return true;
}

} // namespace ftpdrv
