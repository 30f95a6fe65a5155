// Binding a driver's descriptor entries (listing or file) into an OD.
#pragma once

#include "volsw32.h"

namespace volsw32 {

// Read, Write, Ioctl and Close from the four ordinals starting at first_ordinal (20, 30, 40).
void bind_descriptor(HMODULE library, int first_ordinal, OD& od);

} // namespace volsw32
