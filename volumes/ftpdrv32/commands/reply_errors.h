// What a negative server reply means to the volume layer: the FSERR_* code every command of
// the driver returns for it.
#pragma once

#include "control/ftp_connection.h"

#include <string_view>

namespace ftpdrv {

// The code for a reply of the given class, from the connection's last code and text.
int reply_error(int reply_class, int code, std::string_view text);
int reply_error(const FtpConnection& connection, int reply_class);

} // namespace ftpdrv
