// The items of the terminal's DDE topics: the system topic's description of the server and the
// session topics' settings, state, execute result, key pokes and advised character streams.
#pragma once

#include "dde_server.h"

#include <cstdint>

namespace trmvue32 {

extern const DdeItemRecord kSystemItems[];
extern const DdeItemRecord kSessionItems[];

// "OPEN" while a session is connected, else "CLOSED".
const char* DdeSessionState();
// A new CF_TEXT data handle of the text and its terminator for the item.
HDDEDATA DdeTextData(HSZ item, std::string_view text);

// The result the item ExecRetCode reports, left by the last command that sets it.
std::int32_t& ExecRetCode();
// The execute interpreter: DDE_FACK when the command ran, DDE_FNOTPROCESSED otherwise.
HDDEDATA DdeExecute(HDDEDATA data);
// The same on a command text: kDone (0) or kFailed (1). An over-long text or one whose brackets
// do not close in order is refused unread.
int RunExecuteText(std::string_view text);

} // namespace trmvue32
