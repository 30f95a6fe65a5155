// The copy paths behind FTP_Passthru: with the local side, and between two FTP servers.
#pragma once

#include "volsw32.h"

#include <string_view>

namespace ftpdrv {

// Upload or download; -46 for a pair of kinds without a local side.
int copy_with_local_side(OD& source, OD& destination, COPY_CONTEXT& context);

// Between two FTP volumes: directly from server to server when one of them can listen, else
// relayed through this client.
int copy_between_servers(OD& source, OD& destination, COPY_CONTEXT& context);

struct FtpConnection;

// The file-type guess for a download's or relay's first block, by the server's system: 0 when
// the user must say. VMS servers that accept a change into any directory keep text in
// variable-length records or stream files, and get the VMS guesses.
int first_block_guess(const FtpConnection& connection, int os_type, std::string_view block);

} // namespace ftpdrv
