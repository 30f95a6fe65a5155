// What a server answered when it refused a command: its own words stand in a message for what
// an error code can only guess at.
#pragma once

#include "volsw32.h"

#include <string>

namespace zlkfmg32 {

// The reply to the last command the file system fs sent, when the server refused it; empty
// for a local volume, no file system, or a command the server accepted.
std::string server_refusal(HGLOBAL fs);

} // namespace zlkfmg32
