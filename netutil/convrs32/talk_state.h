// The talk program's shared state that its daemon reads: the conversation state, the local
// user, the user being called, the call's waiting socket, and the invitation slot.
#pragma once

#include <string>

#include "talk_control.h"

#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace talk {

inline constexpr UINT TKM_INVITED = WM_USER + 12; // 1036
inline constexpr UINT TKM_IGNORE = WM_USER + 16;  // 1040

struct SharedTalkState {
    TalkState state = TalkState::Idle;
    std::string local_user;
    std::string called_user;
    SOCKET conversation = INVALID_SOCKET; // where a call waits for the callee
    InvitationSlot invitation;
};

SharedTalkState& shared_state();

} // namespace talk
