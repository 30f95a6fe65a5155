// Listing parser of UNIX-style servers (also Kestrix and Windows NT in UNIX style): long-format
// lines of the list command. Link lines are held back and resolved after the listing, because
// only the server can say whether a link names a directory, unless the reader wants links
// apart.
#include "listing/listing_fields.h"

#include <cctype>

namespace ftpdrv {

namespace {

constexpr unsigned kFilterFiles = 2;        // FSL_FILES
constexpr unsigned kFilterNoLinks = 16;     // FSL_NO_LINKS
constexpr unsigned kFilterLinksApart = 128; // FSL_LINKS_APART

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool is_error_line(std::string_view line) {
    for (std::string_view text : {"cannot find the file", "No such file", "unreadable"})
        if (line.find(text) != std::string_view::npos) return true;
    return false;
}

// Where the name begins: after the time of day ("12:34") when the line has one, else after
// the first eight fields (size, date and a year). The time is recognised by its shape rather
// than as the last ":" of the line, so that names holding a ":" stay whole.
std::size_t unix_name_begin(std::string_view line) {
    for (std::size_t at = line.find(':'); at != std::string_view::npos;
         at = line.find(':', at + 1)) {
        if (at == 0 || !is_digit(line[at - 1]) || at + 2 >= line.size() ||
            !is_digit(line[at + 1]) || !is_digit(line[at + 2]))
            continue;
        if (at + 3 < line.size() && !is_field_blank(line[at + 3])) continue;
        std::size_t hour = at - 1;
        if (hour > 0 && is_digit(line[hour - 1])) --hour;
        if (hour > 0 && !is_field_blank(line[hour - 1])) continue;
        return line.size() - skip_blanks(line.substr(at + 3)).size();
    }
    const auto fields = take_fields<9>(line);
    if (!fields[8].present()) return line.size();
    return fields[8].begin;
}

std::string_view kestrix_name(std::string_view line) {
    const std::string_view trimmed = trim_trailing_blanks(line);
    std::size_t at = trimmed.size();
    while (at > 0 && !is_field_blank(trimmed[at - 1])) --at;
    return trimmed.substr(at);
}

} // namespace

ParsedLine parse_unix_line(std::string_view line, ListingContext& context, bool kestrix) {
    if (!line.empty() && (line.front() == 'l' || line.front() == 'L')) {
        // Apart, a link is an entry of its own whatever it leads to: a walk never follows one.
        if (context.filter & kFilterLinksApart) {
            if (!(context.filter & kFilterFiles)) return {};
            ParsedLine parsed = parse_unix_link_line(line, context);
            if (parsed.is_entry()) parsed.kind = kKindLink;
            return parsed;
        }
        if (!(context.filter & kFilterNoLinks)) context.link_lines.emplace_back(line);
        return {};
    }
    if (line.empty() || is_field_blank(line.front()) || line.starts_with("total") ||
        line.size() < 11 || is_error_line(line))
        return {};

    std::size_t gap = 0;
    while (gap < line.size() && !is_field_blank(line[gap])) ++gap;
    const std::string_view after_gap = skip_blanks(line.substr(gap));
    if (gap == line.size() || after_gap.empty()) return ParsedLine{kLineUnparsable, {}, 0};
    if (after_gap.starts_with("not found")) return {};

    const bool directory = line.front() == 'd' || line.front() == 'D';
    const std::uint8_t kind = kind_for(directory, context.filter);
    if (kind == 0) return {};

    const std::string_view name = kestrix ? kestrix_name(line) : line.substr(unix_name_begin(line));
    if (name.empty()) return ParsedLine{kLineUnparsable, {}, 0};
    return finish_entry(name, kind, '/', context);
}

ParsedLine parse_unix_link_line(std::string_view line, const ListingContext& context) {
    std::string_view name = line.substr(unix_name_begin(line));
    const auto arrow = name.find(" -> ");
    if (arrow != std::string_view::npos) name = name.substr(0, arrow);
    if (name.empty()) return ParsedLine{kLineUnparsable, {}, 0};
    // The kind comes from probing the server; the caller sets it.
    return finish_entry(name, kKindUnknown, '/', context);
}

} // namespace ftpdrv
