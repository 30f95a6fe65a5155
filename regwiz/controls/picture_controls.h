// The wizard's "picture" and "NewIcon" window classes for its screens: a BMP file named by
// the window text shown centred (loaded through the bitmap library), and a system icon
// picked by the control's name.
#pragma once

#include "win/user.h"

namespace regwiz {

void register_picture_classes(HINSTANCE instance);

} // namespace regwiz
