// The copy paths behind FTP_Passthru: with the local side, and between two FTP servers.
#pragma once

#include "volsw32.h"

namespace ftpdrv {

// Upload or download; -46 for a pair of kinds without a local side.
int copy_with_local_side(OD& source, OD& destination, COPY_CONTEXT& context);

// Between two FTP volumes: directly from server to server when one of them can listen, else
// relayed through this client.
int copy_between_servers(OD& source, OD& destination, COPY_CONTEXT& context);

} // namespace ftpdrv
