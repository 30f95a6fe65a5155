// The driver's binding of the optional code-set library "DADU32.DLL", loaded at process
// attach: remote text converted to and from the remote character set chosen at the open.
#pragma once

#include "control/ftp_connection.h"

#include "code_set_binding.h"

#include <optional>
#include <string>
#include <string_view>

namespace ftpdrv {

netutil::CodeSetBinding& code_sets();

// Whether text of this connection is converted: a remote character set was chosen at the
// open, the library converts, and the user has not turned text conversion off.
bool converts_text(const FtpConnection& connection);

// A block converted towards the server or from it; none when the library failed on it.
std::optional<std::string> text_to_remote(const FtpConnection& connection, std::string_view text);
std::optional<std::string> text_from_remote(const FtpConnection& connection, std::string_view text);

// Whether text relayed from one server to the other changes on the way: when the two keep it
// in different character sets (a side that converts nothing keeps the local one).
bool converts_between(const FtpConnection& from, const FtpConnection& to);

// Text of the first server in the second one's character set, through the local set; none when
// the library failed on it.
std::optional<std::string> text_between(const FtpConnection& from, const FtpConnection& to,
                                        std::string_view text);

} // namespace ftpdrv
