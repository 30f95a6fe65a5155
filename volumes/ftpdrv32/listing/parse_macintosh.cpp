// Listing parser of Macintosh servers: fixed columns with the four-letter file type, the
// creator and, from column 40, the name.
#include "listing/listing_fields.h"

#include <cctype>

namespace ftpdrv {

namespace {
// Turns one fixed-column line into an entry, a skip or the end-of-listing mark. The length and
// summary tests come first, so the column reads after them stay inside the line. The type field
// then gives the kind under the context's filter, and the name is cut from its column.
constexpr std::size_t kShortest = 40;
constexpr std::size_t kLongest = 75;
// Zero-based: a line of the minimum 40 characters still has one character of name.
constexpr std::size_t kNameColumn = 39;
constexpr unsigned kFilterFiles = 2;
} // namespace

ParsedLine parse_macintosh_line(std::string_view line, ListingContext& context) {
    if (line.size() < kShortest || line.size() > kLongest) return {};
    const auto blank = line.find_first_of(" \t");
    const std::string_view after_blank =
        blank == std::string_view::npos ? std::string_view{} : skip_blanks(line.substr(blank));
    // Nothing but blanks after the first blank, or no blank at all, ends the listing.
    if (after_blank.empty()) return ParsedLine{kMacListingEnd, {}, 0};
    if (after_blank.starts_with("File(s)")) return {};

    std::string type;
    bool folder = false;
    if (!is_field_blank(line.front())) {
        type.assign(line.substr(0, 4));
    } else {
        if (!skip_blanks(line).starts_with("Folder")) return {};
        folder = true;
        type = "DIR";
    }
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    std::uint8_t kind;
    // The type is cut four characters wide, so the trailing blank is part of the match.
    if (folder || type == "DIR " || type == "VOL ") {
        kind = kind_for(true, context.filter);
        if (kind == 0) return {};
    } else if (context.filter & kFilterFiles) {
        kind = type == "TEXT" ? kKindFile : type == "????" ? kKindUnknown : kKindApplication;
    } else {
        return {};
    }

    std::string_view name = line.substr(kNameColumn);
    if (name.ends_with('/')) name.remove_suffix(1);
    ParsedLine entry;
    entry.name.assign(name);
    entry.result = static_cast<int>(entry.name.size());
    entry.kind = kind;
    return entry;
}

} // namespace ftpdrv
