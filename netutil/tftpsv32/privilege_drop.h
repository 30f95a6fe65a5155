// Giving up root once the well-known port is no longer needed by this copy.
#pragma once

#include <string>

namespace tftp {

// Becomes the named user (its group alone, no supplementary groups) when running as root;
// true when no root rights remain, false when they could not be given up.
bool drop_root(const std::string& user);

// Why a copy running as root cannot serve as the named user (it is root, or no user of this
// system), in words for the log and the window; empty when it can, or when not running as root.
std::string serving_user_refusal(const std::string& user);

} // namespace tftp
