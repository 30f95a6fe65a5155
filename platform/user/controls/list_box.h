// Messages that a combo box and its list ("ComboLBox") exchange, beyond the LB_* set.
#pragma once

#include "win/user.h"

namespace kvt::user::controls {

// List to combo box: the user picked an item in the dropped list (wParam TRUE) or dismissed
// the list (FALSE).
inline constexpr UINT combo_list_done = WM_USER + 0x7E00;

} // namespace kvt::user::controls
