// What the router's connection dialog asks of the providers: whether one offers a list to
// browse, and the resource the user chose in the first one that does.
#pragma once

#include "win/types.h"

#include <string>

namespace kvt::mpr {

bool can_browse();
// WN_SUCCESS with the chosen name (in the provider's own form) in `chosen`, WN_CANCEL when the
// user closed the list without one, or the provider's failure.
DWORD browse_for_printer(HWND owner, std::string& chosen);

} // namespace kvt::mpr
