// Listing parser of VMS servers and the VMS name helpers of the name listing and the directory
// commands.
#include "listing/listing_fields.h"

namespace ftpdrv {

// Works on names written with a bracketed directory, an extension and a version after ";". The
// line parser keeps the first field whole, version included, and takes a DIR extension as the sign
// of a directory. The helpers after it cut a listed path down to its name or build the bracketed
// form of a directory.
ParsedLine parse_vms_line(std::string_view line, ListingContext& context) {
    // The first line is the directory header; lines starting with a blank continue an entry.
    if (context.line_count == 1 || line.empty() || is_field_blank(line.front())) return {};
    const auto t = take_fields<1>(line);
    if (!t[0].present() || t[0].text == "Total") return {};
    const std::string_view field = t[0].text;
    bool directory = false;
    if (const auto dot = field.rfind('.'); dot != std::string_view::npos) {
        const std::string_view extension = field.substr(dot + 1);
        // Only the start is compared, since the version is still attached: "SUB.DIR;1" gives
        // "DIR;1".
        directory = extension.starts_with("dir") || extension.starts_with("DIR");
    }
    const std::uint8_t kind = kind_for(directory, context.filter);
    if (kind == 0) return {};
    ParsedLine entry;
    entry.name.assign(field);
    entry.result = static_cast<int>(entry.name.size());
    entry.kind = kind;
    return entry;
}

// The result is a view into line and lives no longer than its text.
std::string_view vms_listed_name(std::string_view line) {
    const auto bracket = line.rfind(']');
    return bracket == std::string_view::npos ? line : line.substr(bracket + 1);
}

// Moves the listed name inside the brackets: "[USER]SUB.DIR;1" becomes "[USER.SUB]", and a bare
// "SUB.DIR;1" becomes "[.SUB]".
std::string vms_listed_directory(std::string_view line) {
    std::string name(line);
    const auto bracket = name.find(']');
    const bool in_directory = bracket != std::string::npos && bracket + 1 < name.size();
    if (in_directory) name[bracket] = '.';
    const auto dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot + 1);
    // A dot at bracket is the one just written there, not the start of an extension: "[USER]DIRX"
    // must keep its DIRX.
    if (dot != std::string::npos && dot != bracket &&
        (extension.starts_with("DIR") || extension.starts_with("dir")))
        name.resize(dot);
    else if (const auto version = name.rfind(';'); version != std::string::npos)
        name.resize(version);
    if (in_directory) return name + ']';
    return "[." + name + ']';
}

std::string vms_directory_name(std::string_view name) {
    if (name.find('[') != std::string_view::npos) return std::string(name);
    // The version goes first, because ".DIR" must match to the very end.
    if (const auto version = name.rfind(';'); version != std::string_view::npos)
        name = name.substr(0, version);
    if (const auto dot = name.rfind('.');
        dot != std::string_view::npos && name.substr(dot) == ".DIR")
        name = name.substr(0, dot);
    std::string out = "[.";
    out.append(name);
    out += ']';
    return out;
}

} // namespace ftpdrv
