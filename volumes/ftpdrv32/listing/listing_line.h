// The listing parsers: one function per remote system that turns one line of a long listing
// into a name and a kind, plus the name helpers the listing readers and the directory commands
// share. Pure functions over text, so the readers own every allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ftpdrv {

// Results other than an entry (an entry's result is its name length, 0 or more).
inline constexpr int kLineSkipped = -1;
inline constexpr int kMacListingEnd = -2; // ends the whole listing with this code
inline constexpr int kLineNoMemory = -12;
inline constexpr int kLineUnparsable = -154; // FSERR_BADLISTING

// Kind bytes of an entry.
inline constexpr std::uint8_t kKindUnknown = 0; // a Macintosh "????" file
inline constexpr std::uint8_t kKindDirectory = 1;
inline constexpr std::uint8_t kKindFile = 2;
inline constexpr std::uint8_t kKindApplication = 4;
inline constexpr std::uint8_t kKindLink = 8; // FSNAME_LINK, under FSL_LINKS_APART

// What a parser reads of the listing it is part of.
struct ListingContext {
    unsigned filter = 3;                 // FSL_* bits
    bool pattern = false;                // a wildcard listing keeps names whole
    unsigned line_count = 0;             // number of the line being parsed, from 1
    std::vector<std::string> link_lines; // UNIX link lines held back for the second pass
};

struct ParsedLine {
    int result = kLineSkipped; // name length, or one of the results above
    std::string name;
    std::uint8_t kind = kKindUnknown;

    bool is_entry() const { return result >= 0; }
};

// The parser of a remote OS type (FSOS_*); false when the type has none.
bool has_listing_parser(int os_type);
ParsedLine parse_listing_line(int os_type, std::string_view line, ListingContext& context);

ParsedLine parse_dos_os2_line(std::string_view line, ListingContext& context);
ParsedLine parse_nt_dos_line(std::string_view line, ListingContext& context);
ParsedLine parse_win95_line(std::string_view line, ListingContext& context);
ParsedLine parse_unix_line(std::string_view line, ListingContext& context, bool kestrix);
ParsedLine parse_vm_line(std::string_view line, ListingContext& context);
ParsedLine parse_mvs_line(std::string_view line, ListingContext& context);
ParsedLine parse_vms_line(std::string_view line, ListingContext& context);
ParsedLine parse_macintosh_line(std::string_view line, ListingContext& context);

// The entry of a held-back UNIX link line (the link's own name, not its target).
ParsedLine parse_unix_link_line(std::string_view line, const ListingContext& context);

// A name-listing line of a VMS server: the text after the last "]".
std::string_view vms_listed_name(std::string_view line);

// The directory a name-listing line of a VMS server names, for the change that tells whether
// it is one: DISK:[SMITH]SUB.DIR;1 becomes DISK:[SMITH.SUB], SUB.DIR;1 becomes [.SUB]; a name
// without the DIR extension loses its version instead.
std::string vms_listed_directory(std::string_view line);

// The form a VMS server wants for a directory argument: SUB.DIR;1 and SUB become [.SUB]; a
// name that already holds "[" is used as it is.
std::string vms_directory_name(std::string_view name);

} // namespace ftpdrv
