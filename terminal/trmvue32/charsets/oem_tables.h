// The host-to-PC tables of the OEM families of HOSTTOPC.MAP: the Windows family's tables carried
// into each family's OEM code page, for the keyboard mapper when a session's family is not the
// Windows one.
#pragma once

#include "national_tables.h"

namespace trmvue32 {

// The OEM code page of families 0..4 (437 for any code page without a family of its own).
inline constexpr int kOemCodePages[] = {437, 850, 860, 863, 865};

// Table n (0..14) of OEM family 0..4: each character of the Windows table where that code page
// has it, line-drawing cells as its box-drawing characters, the diamond as the OEM glyph 4.
// A character the page lacks shows as "?" in the right-half tables and as the host's own code in
// the others, as the Windows tables do for characters without a Windows one.
HostToPcBytes OemHostToPcTable(int family, int n);

} // namespace trmvue32
