// The pieces every listing parser is made of: blank-separated fields with their places in the
// line, the DOS column classifier, the kind rule of the listing filter and the name cleanup.
#pragma once

#include "listing/listing_line.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ftpdrv {

inline bool is_field_blank(char c) {
    return c == ' ' || c == '\t';
}

// One field of a line; begin is its offset, so the untouched rest of the line can be taken
// from it (names with blanks).
struct Field {
    std::string_view text;
    std::size_t begin = 0;

    bool present() const { return !text.empty(); }
    bool has(char c) const { return text.find(c) != std::string_view::npos; }
};

// The first N fields of the line; missing ones are empty.
template <std::size_t N> std::array<Field, N> take_fields(std::string_view line) {
    std::array<Field, N> fields{};
    std::size_t at = 0;
    for (auto& field : fields) {
        while (at < line.size() && is_field_blank(line[at])) ++at;
        if (at == line.size()) break;
        const std::size_t begin = at;
        while (at < line.size() && !is_field_blank(line[at])) ++at;
        field = Field{line.substr(begin, at - begin), begin};
    }
    return fields;
}

std::size_t count_fields(std::string_view line);
std::string_view skip_blanks(std::string_view text);
std::string_view trim_trailing_blanks(std::string_view text);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// A DOS-like size column: "<DIR>" or "DIR..." mark a directory, anything else is a file.
bool classify_is_directory(std::string_view column);

// The kind byte the filter lets through for a directory or a file, or 0 when it refuses it.
std::uint8_t kind_for(bool directory, unsigned filter);

// Cuts the name of a directory listing to its last component, refuses "." and "..", and makes
// the entry; separator is '\\' for DOS-like systems and '/' for UNIX.
ParsedLine finish_entry(std::string_view name, std::uint8_t kind, char separator,
                        const ListingContext& context);

// "%s.%s" of two fields, refused beyond the 79 characters the joined names are held to.
bool join_with_extension(std::string_view base, std::string_view extension, std::string& out);

} // namespace ftpdrv
