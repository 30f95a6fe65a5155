// Listing parsers of the DOS-like systems: DOS and OS/2 servers (three layouts told apart by
// where the time's ":" is), Windows NT in DOS style, and Windows 95.
#include "listing/listing_fields.h"

namespace ftpdrv {

namespace {

bool is_attribute_word(std::string_view word) {
    return word == "R" || word == "A" || word == "RA";
}

ParsedLine dos_entry(bool directory, std::string_view name, const ListingContext& context) {
    const std::uint8_t kind = kind_for(directory, context.filter);
    if (kind == 0) return {};
    return finish_entry(name, kind, '\\', context);
}

} // namespace

ParsedLine parse_dos_os2_line(std::string_view line, ListingContext& context) {
    const auto t = take_fields<5>(line);
    if (t[1].has(':')) {
        // date, time, size or <DIR>, name (possibly after an attribute word)
        if (!t[3].present()) return {};
        std::string_view name = t[3].text;
        if (t[4].present())
            name = line.substr(is_attribute_word(t[3].text) ? t[4].begin : t[3].begin);
        return dos_entry(classify_is_directory(t[2].text), name, context);
    }
    if (t[4].has(':')) {
        // name, extension, size or <DIR>, date, time
        std::string joined;
        if (!join_with_extension(t[0].text, t[1].text, joined)) return {};
        return dos_entry(classify_is_directory(t[2].text), joined, context);
    }
    if (t[3].has(':')) {
        // OS/2: blanks, size, DIR or attribute, date, time, name; or name, size, date, time
        const bool os2 = !line.empty() && is_field_blank(line.front());
        const Field& name = os2 ? t[4] : t[0];
        if (!name.present()) return {};
        return dos_entry(classify_is_directory(t[1].text), name.text, context);
    }
    return {};
}

ParsedLine parse_nt_dos_line(std::string_view line, ListingContext& context) {
    const auto t = take_fields<3>(line);
    if (!t[1].has(':') || !t[2].present()) return {};
    const std::string_view name = skip_blanks(line.substr(t[2].begin + t[2].text.size()));
    if (name.empty()) return {};
    return dos_entry(classify_is_directory(t[2].text), name, context);
}

ParsedLine parse_win95_line(std::string_view line, ListingContext& context) {
    const auto colon = line.size() > 2 ? line.find(':', 2) : std::string_view::npos;
    if (colon == std::string_view::npos) return {};

    // T: the field holding the ":"
    std::size_t t_begin = colon;
    while (t_begin > 0 && !is_field_blank(line[t_begin - 1])) --t_begin;
    std::size_t t_end = colon;
    while (t_end < line.size() && !is_field_blank(line[t_end])) ++t_end;
    const std::string_view t = line.substr(t_begin, t_end - t_begin);
    const std::size_t r_begin = line.size() - skip_blanks(line.substr(t_end)).size();
    const std::string_view r = line.substr(r_begin);

    // P1 and P2: the two fields before T; a line without them is no entry.
    auto field_before = [&](std::size_t end, Field& out) {
        while (end > 0 && is_field_blank(line[end - 1])) --end;
        if (end == 0) return false;
        std::size_t begin = end;
        while (begin > 0 && !is_field_blank(line[begin - 1])) --begin;
        out = Field{line.substr(begin, end - begin), begin};
        return true;
    };
    Field p1, p2;
    if (!field_before(t_begin, p1) || !field_before(p1.begin, p2)) return {};

    if (p2.has(':')) {
        std::string_view name = t;
        if (!r.empty()) name = line.substr(is_attribute_word(t) ? r_begin : t_begin);
        return dos_entry(classify_is_directory(p1.text), name, context);
    }
    if (r.find(':') != std::string_view::npos) {
        const std::string_view name = trim_trailing_blanks(line.substr(0, p2.begin));
        if (name.empty()) return {};
        return dos_entry(classify_is_directory(p1.text), name, context);
    }
    if (r.empty()) return {};
    return dos_entry(classify_is_directory(p2.text), r, context);
}

} // namespace ftpdrv
