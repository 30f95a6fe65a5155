// Listing parsers of the IBM mainframe systems: CMS minidisk lists (file name and file type)
// and MVS data-set and member lists.
#include "listing/listing_fields.h"

namespace ftpdrv {

// Splits each line into blank-separated fields and picks the name by field position. CMS lines
// join their first two fields into one name, while MVS lines are judged by the number of fields
// and by the last two. Both parsers skip empty or indented lines and drop an entry whose kind the
// filter refuses.
ParsedLine parse_vm_line(std::string_view line, ListingContext& context) {
    if (line.empty() || is_field_blank(line.front())) return {};
    const auto t = take_fields<2>(line);
    if (!t[0].present()) return {};
    const std::uint8_t kind = kind_for(false, context.filter);
    if (kind == 0) return {};
    std::string name(t[0].text);
    if (t[1].present() && !join_with_extension(t[0].text, t[1].text, name)) return {};
    ParsedLine entry;
    entry.result = static_cast<int>(name.size());
    entry.name = std::move(name);
    entry.kind = kind;
    return entry;
}

ParsedLine parse_mvs_line(std::string_view line, ListingContext& context) {
    if (line.empty() || is_field_blank(line.front())) return {};
    const std::size_t count = count_fields(line);
    const auto head = take_fields<5>(line);
    // The last field and the one before it.
    Field last, before_last;
    {
        std::string_view rest = line;
        std::size_t offset = 0;
        while (true) {
            const auto f = take_fields<1>(rest);
            if (!f[0].present()) break;
            before_last = last;
            // f's position counts from the start of rest; offset turns it into one in line. In "AB
            // CD" the second field is at 2 in rest, plus offset 2, so at 4.
            last = Field{f[0].text, offset + f[0].begin};
            const std::size_t consumed = f[0].begin + f[0].text.size();
            rest.remove_prefix(consumed);
            offset += consumed;
        }
    }
    // The column headings of a data-set list.
    if (count == 10 && head[3].text == "Ext" && head[4].text == "Used" &&
        before_last.text == "Dsorg" && last.text == "Dsname")
        return {};

    const std::uint8_t kind = kind_for(before_last.text == "PO", context.filter);
    if (kind == 0) return {};
    // Nine fields carry the name first; with any other count it is last.
    const std::string_view name = count == 9 ? head[0].text : last.text;
    if (name.empty()) return {};
    ParsedLine entry;
    entry.name.assign(name);
    entry.result = static_cast<int>(entry.name.size());
    entry.kind = kind;
    return entry;
}

} // namespace ftpdrv
