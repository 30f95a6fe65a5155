// The directory and file commands of an FTP volume, for the driver's other parts (the
// listings, the attribute probe, the copy paths).
#pragma once

#include "control/ftp_connection.h"

#include <string>
#include <string_view>

namespace ftpdrv {

// The directory of a 257 reply: between double quotes (a doubled one inside is one quote),
// else between single quotes, else the text before the first blank; -45 when there is none.
int parse_directory_reply(std::string_view reply, std::string& out);

// The server's current directory, from the cache while it is valid; -100 when it does not fit
// a block of room bytes with its NUL.
int current_directory_of(FtpConnection& connection, std::string& out, std::size_t room);

// CWD (2 on success; the cache is cleared), MKD or XMKD (0), RMD or XRMD (2), DELE (0) and
// RNFR with RNTO (2); otherwise the reply's FSERR_* code.
int change_directory_to(FtpConnection& connection, std::string_view path, int os_type);
int make_directory(FtpConnection& connection, std::string_view name, int os_type);
int remove_directory(FtpConnection& connection, std::string_view name, int os_type);
int delete_file(FtpConnection& connection, std::string_view name);
int rename_file(FtpConnection& connection, std::string_view from, std::string_view to);

} // namespace ftpdrv
