// What a negative server reply means to the volume layer: the FSERR_* code every command of
// the driver returns for it.
#pragma once

#include "control/ftp_connection.h"

#include <string>
#include <string_view>

namespace ftpdrv {

// The code for a reply of the given class, from the connection's last code and text.
int reply_error(int reply_class, int code, std::string_view text);
// The same from the connection's last reply, which is kept as the connection's refusal when
// the server answered it (a transient or permanent negative reply).
int reply_error(FtpConnection& connection, int reply_class);

// A reply's lines as one line of text: line ends and other control characters become
// single blanks.
std::string one_line(std::string_view reply_text);

} // namespace ftpdrv
