// The call as the talk window follows it: an invitation that rings (its caller named by the
// host its control address names) or rings again, the announcement and its answer, the call
// placed or answered through the caller machine, hanging up, the peer that went, and the soft
// timers that poll the conversation, flash a minimised window and count the 2-second steps.
#include "convrs32_ids.h"
#include "talk_program.h"
#include "talk_window_parts.h"

#include "kvtut32.h"

#include <string>

// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace talk {

namespace {

// The invitation's caller: its name and the host its control address names.
void take_invitation(const InvitationSlot& slot) {
    Program& p = program();
    const ControlMessage& stored = *slot.stored;
    p.remote_user = stored.l_name.substr(0, user_name_limit);
    const uint32_t address = stored.ctl_addr.address;
    // The address is passed as its four raw bytes, already in network order. The entry returned
    // belongs to Winsock, so the name is copied out at once.
    WSock_hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    if (entry && entry->h_name) {
        p.remote_host = std::string(entry->h_name).substr(0, host_name_limit);
    } else {
        // Without a name for the host, its dotted address stands in.
        in_addr in{};
        in.s_addr = address;
        p.remote_host = inet_ntoa(in);
    }
    // Kept in the program's state because on_accept posts a pointer to it, which must still be
    // good when the message is handled.
    p.invitation_address = stored.addr;
}

} // namespace

void show_announcement() {
    Program& p = program();
    // One box at a time: a second request while it is open does nothing.
    if (p.announce_dialog) return;
    const INT_PTR shown = DialogBoxParamA(p.resources, "DLG_ANNOUNCE", p.window, AnnounceDP, 0);
    // The box could not be made, so nobody can answer; the invitation is ignored, or the state
    // would stay at Ringing.
    if (shown == -1) {
        PostMessageA(p.window, TKM_IGNORE, 0, 0);
        return;
    }
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_HOST, p.remote_host.c_str());
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_USER, p.remote_user.c_str());
}

void on_invited(HWND window, WPARAM again) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    // A repeated ring only beeps, and only while the first is still unanswered.
    if (again) {
        if (shared.state == TalkState::Ringing) MessageBeep(MB_ICONASTERISK);
        return;
    }
    // An invitation that comes during a call or another ringing is not taken up.
    if (shared.state != TalkState::Idle || !shared.invitation.stored) return;
    shared.state = TalkState::Ringing;
    take_invitation(shared.invitation);
    shared.called_user = p.remote_user;
    MessageBeep(MB_ICONASTERISK);
    bar_ringing();
    // No box opens over a minimised window; it flashes here and goes on flashing from the second
    // soft timer.
    if (IsIconic(window)) {
        for (int i = 0; i < 4; ++i) FlashWindow(window, TRUE);
        return;
    }
    show_announcement();
}

void on_accept(HWND window) {
    if (shared_state().state == TalkState::Ringing)
        PostMessageA(window, TKM_CALL, 1, LPARAM(&program().invitation_address));
}

void on_ignore(HWND window) {
    if (shared_state().state != TalkState::Ringing) return;
    Program& p = program();
    // When the answer came from the box itself, its handle is already null and there is nothing to
    // close.
    if (!IsIconic(window) && p.announce_dialog)
        SendMessageA(p.announce_dialog, TKM_ENDANNOUNCE, 0, 0);
    shared_state().state = TalkState::Idle;
    bar_idle();
}

void on_call(HWND window, WPARAM answering, LPARAM address) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    if (shared.state != TalkState::Idle && shared.state != TalkState::Ringing) return;
    if (!answering) shared.called_user = p.remote_user;
    // Set before run_call, which dispatches messages while it runs: a second call request or an
    // invitation then finds the state taken and is turned away.
    shared.state = TalkState::Calling;
    const WireAddress* target = answering ? reinterpret_cast<const WireAddress*>(address) : nullptr;
    // Copied before messages are dispatched again, so the target cannot change during the call.
    const WireAddress given = target ? *target : WireAddress{};
    const int result = run_call(answering != 0, target ? &given : nullptr);
    if (result > 0) {
        shared.state = TalkState::Talking;
        bar_conversation();
    } else {
        shared.state = TalkState::Idle;
        bar_idle();
    }
    InvalidateRect(window, nullptr, TRUE);
}

void on_hang_up(HWND window) {
    SharedTalkState& shared = shared_state();
    // PeerGone is let through as well, since on_peer_closed leaves the closing to this function.
    if (shared.state != TalkState::Talking && shared.state != TalkState::PeerGone) return;
    shared.state = TalkState::HangingUp;
    close_conversation();
    forget_pending();
    shared.state = TalkState::Idle;
    bar_idle();
    InvalidateRect(window, nullptr, TRUE);
}

void on_peer_closed(HWND window) {
    if (shared_state().state != TalkState::Talking) return;
    // The state leaves Talking before the notice is shown, so a timer message handled meanwhile
    // does not read from the connection again.
    shared_state().state = TalkState::PeerGone;
    show_information("Your party hung up.");
    PostMessageA(window, TKM_HANGUP, 0, 0);
}

void on_soft_timer(HWND window, int slot) {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    if (slot == p.timers[0]) {
        if (shared.state == TalkState::Talking && receive_round() < 0)
            PostMessageA(window, TKM_PEERCLOSED, 0, 0);
    } else if (slot == p.timers[1]) {
        if (shared.state == TalkState::Ringing && IsIconic(window)) FlashWindow(window, TRUE);
    } else if (slot == p.timers[2]) {
        // The caller machine sets these to zero and waits for them to reach a limit, so its waits
        // end only if it keeps dispatching messages.
        ++p.accept_counter;
        ++p.answer_counter;
    }
}

} // namespace talk

extern "C" INT_PTR CALLBACK AnnounceDP(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
    using namespace talk;
    Program& p = program();
    switch (msg) {
    case WM_INITDIALOG: {
        // Lets on_ignore close the box from outside and show_announcement see that it is open.
        p.announce_dialog = dialog;
        const std::string text =
            "Conversation requested by " + p.remote_user + " at " + p.remote_host + ".";
        SetDlgItemTextA(dialog, IDC_ANNOUNCE_TEXT, text.c_str());
        CenterPopupKVT(dialog, p.window, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_ACCEPT) {
            // Posted, so that the call does not start from within this procedure, before the box
            // has been told to end.
            PostMessageA(p.window, TKM_ACCEPT, 0, 0);
        } else if (LOWORD(wparam) == IDC_IGNORE || LOWORD(wparam) == IDCANCEL) {
            PostMessageA(p.window, TKM_IGNORE, 0, 0);
        } else {
            return FALSE;
        }
        // Cleared before the posted message is handled, so that on_ignore does not send an end
        // request to a box that is already closing.
        p.announce_dialog = nullptr;
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    // Sent by on_ignore, so no TKM_IGNORE is posted back.
    case TKM_ENDANNOUNCE:
        p.announce_dialog = nullptr;
        EndDialog(dialog, IDC_IGNORE);
        return TRUE;
    default:
        return FALSE;
    }
}
