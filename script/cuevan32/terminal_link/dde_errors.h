// What the link says about a failed DDEML transaction: the silent time-outs and refusals that
// only mark the command as failed, and the script error each other DDEML error is shown as.
#pragma once

#include "win/dde.h"

#include <array>
#include <cstdint>

namespace cuevan {

struct DdeErrorRow {
    UINT error;
    int code;         // the script error number, 0 for a silent failure
    const char* text; // the box's text
};

inline constexpr std::array<DdeErrorRow, 19> dde_error_rows = {{
    {DMLERR_ADVACKTIMEOUT, 0, nullptr},
    {DMLERR_DATAACKTIMEOUT, 0, nullptr},
    {DMLERR_EXECACKTIMEOUT, 0, nullptr},
    {DMLERR_NOTPROCESSED, 0, nullptr},
    {DMLERR_POKEACKTIMEOUT, 0, nullptr},
    {DMLERR_UNADVACKTIMEOUT, 0, nullptr},
    {DMLERR_BUSY, -74, "DDEML Error: The server is busy"},
    {DMLERR_DLL_NOT_INITIALIZED, -75, "DDEML Error: DLL not initialized"},
    {DMLERR_DLL_USAGE, -76, "DDEML Error: DLL usage"},
    {DMLERR_INVALIDPARAMETER, -77, "DDEML Error: Invalid parameter"},
    {DMLERR_LOW_MEMORY, -78, "DDEML Error: Low memory"},
    {DMLERR_MEMORY_ERROR, -79, "DDEML Error: Memory error"},
    {DMLERR_NO_CONV_ESTABLISHED, -80, "DDEML Error: No Conversation established"},
    {DMLERR_POSTMSG_FAILED, -81, "DDEML Error: Post MSG failed"},
    {DMLERR_REENTRANCY, -82, "DDEML Error: Re-entrancy"},
    {DMLERR_SERVER_DIED, -83, "DDEML Error: Server died"},
    {DMLERR_SYS_ERROR, -84, "DDEML Error: System error"},
    {DMLERR_UNFOUND_QUEUE_ID, -85, "DDEML Error: Unfound queue ID"},
    {0, -86, "DDEML Error: Unknown error"}, // any other
}};

// The row of a DDEML error; the last row stands for every error not listed.
constexpr const DdeErrorRow& dde_error_row(UINT error) {
    for (const DdeErrorRow& row : dde_error_rows)
        if (row.error == error) return row;
    return dde_error_rows.back();
}

} // namespace cuevan
