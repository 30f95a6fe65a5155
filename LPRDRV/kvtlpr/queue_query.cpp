// Asking a host whether it offers a queue: LPD command 6 (list queue names) on port 515, or,
// for a host without that command, its line-printer control program's status report through
// a remote execution request on port 512 with a user name and password the user types.
#include "lpr_ids.h"
#include "np_state.h"

#include "kvtut32.h"
#include "win/mpr.h"

#include <algorithm>
#include <cstring>

namespace kvt::lpr {
namespace {

// Finds out whether a host offers a queue and records the queue when it does. QueryHostForQueue
// makes up to two attempts: without a password the LPD list command is sent, and if the host
// refuses it, the user is asked for a name and password for a remote command. Either way yields a
// socket whose text FindQueueInReply searches, starting with what arrived along with the
// acknowledgement. Results travel as ints: 0 found, 1 not found, -1 host message already shown,
// other values a failure code. Each attempt has its own progress dialog.
constexpr int rexec_port = 512;
constexpr size_t reply_buffer = 1024;

void show_host_text(const std::string& text) {
    MessageBoxA(GetActiveWindow(), text.c_str(), lpr_caption(), MB_OK);
}

// Reads once more after a refusal and shows what the host said.
void show_refusal(SOCKET s, bool drop_last) {
    char text[257] = {};
    int got = NonBlockingRead(s, text, 256);
    if (got <= 0) return;
    std::string said(text, size_t(got));
    // At least one byte was read, so there is one to drop. The LPD path asks for this, the remote
    // execution path does not.
    if (drop_last) said.pop_back();
    if (!said.empty()) show_host_text(said);
}

// The bytes that came with the acknowledgement: a host may send its 0 and the first lines in
// one piece, and they belong to the listing.
std::string after_acknowledgement() {
    std::string_view reply = last_reply();
    // The first byte is the acknowledgement itself; a reply of a zero byte and "raw:" leaves
    // "raw:".
    return std::string(reply.substr(reply.empty() ? 0 : 1));
}

SOCKET RequestQueueNames(const std::string& host, int* code, std::string& early) {
    SOCKET s = ConnecttoHost(host.c_str(), lpd_port, code);
    if (s == INVALID_SOCKET) return s;
    SetCurrentOperation(IDS_SENDING_PORT_MSG);
    // The one-byte acknowledgement sender also serves to send the command code.
    if (!SendAckToClient(s, 6)) {
        CloseSocket(s);
        *code = np_send_failed;
        return INVALID_SOCKET;
    }
    // On success the open socket passes to the caller, who closes it; the failure paths close it
    // here.
    if (ProcessHostReply(s) == 0) {
        early = after_acknowledgement();
        return s;
    }
    // The host's message is still to be read from the socket, so this comes before the close.
    show_refusal(s, true);
    CloseSocket(s);
    *code = np_no_list_command;
    return INVALID_SOCKET;
}

SOCKET RemoteExecRequest(const std::string& host, const std::string& user,
                         const std::string& password, const std::string& command, int* code,
                         std::string& early) {
    SOCKET s = ConnecttoHost(host.c_str(), rexec_port, code);
    if (s == INVALID_SOCKET) return s;
    struct Field {
        const std::string& text;
        UINT progress;
    };
    // In the remote execution protocol a first field of "0" asks for no second connection for
    // error output, so all the answers come over this socket.
    const std::string error_port = "0";
    for (const Field& field :
         {Field{error_port, IDS_SENDING_PORT_MSG}, Field{user, IDS_SENDING_USER},
          Field{password, IDS_SENDING_PASSWORD}, Field{command, IDS_REQUEST_QUEUES}}) {
        SetCurrentOperation(field.progress);
        // The added one sends the terminating null, which ends each field on the wire: "0" goes
        // out as two bytes.
        if (!NonBlockingWrite(s, field.text.c_str(), int(field.text.size() + 1))) {
            CloseSocket(s);
            *code = np_cannot_send;
            return INVALID_SOCKET;
        }
    }
    if (ProcessHostReply(s) == 0) {
        early = after_acknowledgement();
        return s;
    }
    // The refusal text follows the first byte of the reply.
    std::string said(last_reply().substr(1));
    if (!said.empty())
        show_host_text(said);
    else
        show_refusal(s, false);
    CloseSocket(s);
    *code = np_exec_rejected;
    return INVALID_SOCKET;
}

// The query's outcome shown once to the user.
void show_outcome(int outcome, bool second_attempt, const std::string& host) {
    char text[256];
    auto with_host = [&](int code) {
        if (!GetString(text, UINT(code))) return;
        char shown[512];
        snprintf(shown, sizeof(shown), text, host.c_str());
        MessageBoxA(GetActiveWindow(), shown, lpr_caption(), MB_OK);
    };
    // Not found and the provider's own failures are shown with the host name put into the text,
    // the link layer's failures as they stand. The value -1 matches no branch, as the host's
    // message was already shown. A refused list command gets here only from the second attempt,
    // when the password was left empty.
    if (outcome == 1) {
        with_host(np_no_queues);
    } else if ((outcome >= lpr_no_memory && outcome <= lpr_cannot_connect) ||
               outcome == lpr_no_tcpip) {
        if (GetString(text, UINT(outcome)))
            MessageBoxA(GetActiveWindow(), text, lpr_caption(), MB_OK);
    } else if ((outcome >= np_cannot_send && outcome <= np_cannot_reach) ||
               outcome == np_send_failed || (outcome == np_no_list_command && second_attempt)) {
        with_host(outcome);
    }
}

} // namespace

int FindQueueInReply(SOCKET s, const std::string& host, const std::string& queue,
                     std::string buffer) {
    // Keeping at most 1023 bytes stops the unsigned subtraction for the room below from wrapping
    // round.
    buffer.resize(std::min(buffer.size(), reply_buffer - 1));
    SetCurrentOperation(IDS_PROCESSING_REPLY);
    char piece[reply_buffer];
    for (bool first = true;; first = false) {
        // The first pass searches the early bytes before reading, since they may already hold the
        // wanted line and a read would wait for more.
        if (!first || buffer.empty()) {
            size_t room = reply_buffer - 1 - buffer.size();
            if (room == 0) return 1; // a line longer than the buffer
            int got = NonBlockingRead(s, piece, int(room));
            if (cancel_requested() || got <= 0) return 1;
            buffer.append(piece, size_t(got));
        }
        size_t start = 0;
        for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string_view line(buffer.data() + start, end - start);
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view after = line.substr(colon + 1);
            // A queue's line ends at its colon, apart from a carriage return. Text after the
            // colon, as in "lpd: no access", is taken for a message from the host: it is shown and
            // ends the search.
            if (!after.empty() && after != "\r") {
                show_host_text(std::string(line));
                return -1;
            }
            std::string_view name = line.substr(0, colon);
            // A line that starts with its colon has an empty name, which must not match an empty
            // queue.
            if (!name.empty() && name == queue) {
                // This entry is what NPAddConnectionKVT looks for after the query; the host itself
                // is added later, by QueryHostForQueue.
                AddQueueToKnown(host, queue);
                return 0;
            }
        }
        // Finished lines are dropped and the unfinished rest moves to the front. After "raw:", a
        // newline and "ps", the "ps" stays until the next read completes its line.
        buffer.erase(0, start);
    }
}

int QueryHostQueues(const std::string& host, const std::string& queue, const std::string& user,
                    const std::string& password) {
    char title[256];
    // Set up before connecting so that the steps below can show their progress; from here on, each
    // return has to destroy it.
    set_current_dialog(
        SetupPrintCancelDialogBox(GetFocus(), GetString(title, IDS_OBTAINING_QUEUES)));
    int code = 0;
    SOCKET s = INVALID_SOCKET;
    std::string early;
    // The password picks the way: none means the LPD command, one with a user name means remote
    // execution, and one without a user name gives up as not found.
    if (password.empty()) {
        s = RequestQueueNames(host, &code, early);
    } else if (!user.empty()) {
        char location[128] = {};
        GetIniStringKVT(lpr_section(), "RemoteLPCLocation", "/usr/etc/lpc", location,
                        sizeof(location));
        s = RemoteExecRequest(host, user, password, std::string(location) + " status", &code,
                              early);
    } else {
        destroy_current_dialog();
        return 1;
    }
    if (s == INVALID_SOCKET) {
        destroy_current_dialog();
        return code;
    }
    int outcome = FindQueueInReply(s, host, queue, std::move(early));
    CloseSocket(s);
    destroy_current_dialog();
    return outcome;
}

void QueryHostForQueue(const std::string& host, const std::string& remote_name,
                       const std::string& queue, std::string& user, std::string& password) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // An empty host counts as not found without any connection being tried.
        int outcome = host.empty() ? 1 : QueryHostQueues(host, queue, user, password);
        if (outcome == 0) {
            AddHostnameToKnown(host);
            return;
        }
        // Tested before any message, so a user who cancelled is shown none. The flag stays set for
        // the caller to see and clear.
        if (cancel_requested()) return;
        // Only this outcome of the first attempt leads to a second; all others return.
        if (outcome == np_no_list_command && attempt == 1) {
            char user_buffer[260] = {}, password_buffer[260] = {};
            AUTHDLGSTRUCTA request{};
            request.cbStructure = sizeof(request);
            request.hwndOwner = GetFocus();
            request.lpResource = const_cast<LPSTR>(remote_name.c_str());
            request.lpUsername = user_buffer;
            request.cbUsername = sizeof(user_buffer);
            request.lpPassword = password_buffer;
            request.cbPassword = sizeof(password_buffer);
            request.dwFlags = 2;
            if (NPSAuthenticationDialogA(&request) == DWORD(np_dialog_cancelled)) {
                // The function returns nothing, so cancelling the password dialog is passed on
                // through the same flag as the progress dialog's Cancel.
                set_cancel();
                return;
            }
            // These are the caller's strings, and the next pass reads them to choose remote
            // execution.
            user = user_buffer;
            password = password_buffer;
            // The password is not kept beyond this query.
            memset(password_buffer, 0, sizeof(password_buffer));
            continue;
        }
        show_outcome(outcome, attempt == 2, host);
        return;
    }
}

} // namespace kvt::lpr
