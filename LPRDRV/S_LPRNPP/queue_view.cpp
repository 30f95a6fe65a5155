// The remote queue in the spooler's printer window: each call is one connection asking the
// host for the queue's short status (LPD command 3), read into one 4 KB block; removal of one
// job is LPD command 5. Nothing of the remote queue is kept between calls.
#include "lpr_ids.h"
#include "npp_state.h"
#include "queue_reply.h"

#include "win/spool.h"

#include <cstring>

namespace kvt::lpr {
namespace {

// Answers the spooler's calls for job lists, printer details and job control by asking the LPD
// host on the spot. A printer handle is validated and its remote name resolved to a host and
// queue; for the two queries, one status reply is then fetched, parsed into jobs and laid out in
// the caller's buffer. Cancelling takes the same route to a connection but sends a removal request
// under a progress dialog. Once a connection is open, CloseSocket and then EndSocketUse must
// follow, on failing paths too.
constexpr size_t reply_block = 4096;
constexpr DWORD removal_failed = 1222; // ERROR_NO_NETWORK

// The queue state; nullopt when the host could not be asked or sent nothing.
std::optional<std::string> GetQueueBuffer(const RemoteName& remote) {
    // Both names are checked before connecting, because the queue name is pasted straight into the
    // request line.
    if (!is_wire_name(remote.host, max_host_name) || !is_wire_name(remote.queue, max_queue_name))
        return std::nullopt;
    int code = 0;
    SOCKET s = ConnecttoHost(remote.host.c_str(), lpd_port, &code);
    if (s == INVALID_SOCKET) return std::nullopt;
    std::string reply(reply_block, '\0');
    size_t held = 0;
    CheckMessages();
    if (!cancel_requested()) {
        std::string request = "\x03" + remote.queue + "\n";
        if (NonBlockingWrite(s, request.data(), int(request.size()))) {
            // Reads until the host closes, an error, a cancel or 4095 bytes. What arrived before
            // an early end is still returned, so a long listing is cut off rather than refused,
            // and its last line may be incomplete.
            while (held < reply_block - 1 && !cancel_requested()) {
                CheckMessages();
                int got = NonBlockingRead(s, reply.data() + held, int(reply_block - 1 - held));
                if (got <= 0) break;
                held += size_t(got);
            }
        }
    }
    CloseSocket(s);
    EndSocketUse();
    if (held == 0) return std::nullopt;
    reply.resize(held);
    return reply;
}

std::optional<RemoteName> handle_remote(const LprPrinterHandle* handle) {
    return ResolveDeviceName(handle->remote_name);
}

// The configured job maximum caps the list, so the counts reported by PPEnumJobs and PPGetPrinter
// can be lower than the host's real queue.
std::vector<RemoteJob> remote_jobs(const RemoteName& remote, const std::string& reply) {
    return read_queue_reply(reply, remote.host, size_t(provider_settings().max_prt_jobs));
}

} // namespace

// Returns 0 once the request has been sent, and 1222 when no connection was made or the write
// failed. The value doubles as a Windows error code, which PPSetJob hands to SetLastError.
DWORD KVTCancelRemoteJob(const RemoteName& remote, DWORD job_id) {
    char title[256];
    // The setup call also clears a cancel left from an earlier operation, so it has to come before
    // the connection. It may return null, in which case the work goes on without a dialog.
    set_current_dialog(SetupPrintCancelDialogBox(GetFocus(), GetString(title, IDS_REMOVING_JOB)));
    std::string user = remote_user_name(remote.host);
    int code = 0;
    SOCKET s =
        is_wire_name(remote.host, max_host_name) && is_wire_name(remote.queue, max_queue_name)
            ? ConnecttoHost(remote.host.c_str(), lpd_port, &code)
            : INVALID_SOCKET;
    if (s == INVALID_SOCKET) {
        destroy_current_dialog();
        return removal_failed;
    }
    // Job 42 of queue lp for user ann goes out as byte 5 followed by "lp ann 42" and a newline.
    std::string request = "\x05" + remote.queue + " " + user + " " + std::to_string(job_id) + "\n";
    if (!NonBlockingWrite(s, request.data(), int(request.size()))) {
        CloseSocket(s);
        EndSocketUse();
        destroy_current_dialog();
        return removal_failed;
    }
    // A first byte of 1 or more is shown to the user as the host's message. Zero, a close without
    // an answer (-2) and a failed read (-3) pass silently.
    if (ProcessHostReply(s) >= 1) DisplayError(nullptr, std::string(last_reply()).c_str());
    CloseSocket(s);
    EndSocketUse();
    destroy_current_dialog();
    return 0;
}

} // namespace kvt::lpr

using namespace kvt::lpr;

BOOL WINAPI PPEnumJobs(HANDLE printer, DWORD, DWORD, DWORD, LPBYTE buffer, DWORD size,
                       LPDWORD needed, LPDWORD returned) {
    *needed = 0;
    *returned = 0;
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    auto remote = handle ? handle_remote(handle) : std::nullopt;
    if (!remote) return FALSE;
    auto reply = GetQueueBuffer(*remote);
    if (!reply) return FALSE;
    auto jobs = remote_jobs(*remote, *reply);
    *needed = CalculateQueueSize(jobs, remote->host, remote->queue);
    *returned = DWORD(jobs.size());
    // An empty queue needs no bytes, so it succeeds even with a null buffer. Otherwise a short
    // buffer gets the needed size and a count of zero. The caller's second call asks the host
    // again, so the size may have changed by then.
    if (size >= *needed && (buffer || *needed == 0)) {
        if (!jobs.empty()) EnumPrintJobs(jobs, remote->host, remote->queue, buffer, size);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    *returned = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

// The host is queried before the buffer size is looked at, so a call that only asks for the size
// also costs a connection and fails when the host does not answer.
BOOL WINAPI PPGetPrinter(HANDLE printer, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed) {
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    auto remote = handle ? handle_remote(handle) : std::nullopt;
    if (!remote) return FALSE;
    auto reply = GetQueueBuffer(*remote);
    if (!reply) return FALSE;
    DWORD jobs = DWORD(remote_jobs(*remote, *reply).size());
    const std::string& server = handle->remote_name;
    const std::string& name = handle->printer_name;
    *needed = DWORD(sizeof(PRINTER_INFO_2A) + server.size() + 1 + name.size() + 1 + 9);
    if (size < *needed || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Strings are packed downwards from the buffer's end and the record sits at its start. The 9
    // in the size is one terminator for each of the nine empty strings: a 10-character server and
    // a 5-character name take 11 + 6 + 9 = 26 bytes after the record.
    LPBYTE cursor = buffer + size;
    auto put = [&](std::string_view text) {
        cursor -= text.size() + 1;
        memcpy(cursor, text.data(), text.size());
        cursor[text.size()] = 0;
        return reinterpret_cast<LPSTR>(cursor);
    };
    PRINTER_INFO_2A info{};
    info.pServerName = put(server);
    info.pPrinterName = put(name);
    info.pShareName = put("");
    info.pPortName = put("");
    info.pDriverName = put("");
    info.pComment = put("");
    info.pLocation = put("");
    info.pSepFile = put("");
    info.pPrintProcessor = put("");
    info.pDatatype = put("");
    info.pParameters = put("");
    info.Priority = 1;
    info.DefaultPriority = 1;
    info.UntilTime = 1440;
    info.Status = 0x4000;
    info.cJobs = jobs;
    // The record is copied last, when its pointers are filled in; the size check above keeps it
    // clear of the strings.
    memcpy(buffer, &info, sizeof(info));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI PPGetJob(HANDLE printer, DWORD, DWORD, LPBYTE, DWORD, LPDWORD) {
    MessageBoxA(GetActiveWindow(), "PPGetJob\n", "KVTNpp", MB_ICONINFORMATION);
    if (!ValidatePrinterHandle(printer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI PPSetJob(HANDLE printer, DWORD job_id, DWORD, LPBYTE, DWORD command) {
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    if (!handle) return FALSE;
    if (command > JOB_CONTROL_RESTART) return TRUE;
    if (command == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (command == JOB_CONTROL_CANCEL) {
        auto remote = handle_remote(handle);
        if (!remote) return FALSE;
        // One value serves as both the last error and the outcome, so success also resets the last
        // error to 0.
        DWORD result = KVTCancelRemoteJob(*remote, job_id);
        SetLastError(result);
        return result == 0;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
