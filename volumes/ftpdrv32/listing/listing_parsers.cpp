// The parser of each remote OS type.
#include "listing/listing_line.h"

#include "volsw32.h"

namespace ftpdrv {

bool has_listing_parser(int os_type) {
    // A range test, so it relies on the numeric order of the FSOS_ values: a type inside the range
    // but without a case in parse_listing_line passes here and gets kLineUnparsable there.
    return os_type >= FSOS_DOS && os_type <= FSOS_WIN95;
}

ParsedLine parse_listing_line(int os_type, std::string_view line, ListingContext& context) {
    switch (os_type) {
    case FSOS_DOS:
    case FSOS_OS2:
        return parse_dos_os2_line(line, context);
    case FSOS_MACINTOSH:
        return parse_macintosh_line(line, context);
    case FSOS_MVS:
        return parse_mvs_line(line, context);
    case FSOS_KESTRIX:
        return parse_unix_line(line, context, true);
    case FSOS_UNIX:
    case FSOS_NT_UNIX:
        return parse_unix_line(line, context, false);
    case FSOS_VM:
        return parse_vm_line(line, context);
    case FSOS_VMS:
        return parse_vms_line(line, context);
    case FSOS_NT_DOS:
        return parse_nt_dos_line(line, context);
    case FSOS_WIN95:
        return parse_win95_line(line, context);
    default:
        // For read_listing this result ends the whole listing, not just the line, and the entries
        // already filled in that call are still returned.
        return ParsedLine{kLineUnparsable, {}, 0};
    }
}

} // namespace ftpdrv
