// Sending a finished document: the receive-job dialogue of LPD, data file first and then
// the control file, each answered by the host with one byte, under the progress dialog.
#include "control_file.h"
#include "lpr_ids.h"
#include "npp_state.h"

#include <cstdio>
#include <cstring>

namespace kvt::lpr {
namespace {

// Sends one finished spool file to an LPD host and drops its job from the list whether or not that
// worked. DoLPRrequest checks the names, connects and hands the socket to SendDataProcedure, which
// walks the SendState steps in order and reads the host's byte before it goes on. A failing step
// leaves through CloseProcedure, which closes the socket and folds the state into 1 or 2, and
// DoLPRrequest turns that number into an lpr_ code.
constexpr size_t control_buffer_size = 256;
constexpr int file_piece = 256;

// The send states; a failing state ends the job with its number.
enum SendState : int {
    send_done = 0,
    send_queue = 1,
    queue_reply = 2,
    send_data_header = 3,
    data_header_reply = 4,
    send_data = 5,
    data_reply = 6,
    send_control_header = 7,
    control_header_reply = 8,
    send_control = 9,
    control_reply = 10,
};

// A bad answer to the queue command gives 1 even when nobody cancelled; any other failing state
// gives 1 after a cancel and 2 without one.
int CloseProcedure(SOCKET s, int state) {
    CloseSocket(s);
    if (state == send_done) return 0;
    if (state == queue_reply) return 1;
    return cancel_requested() ? 1 : 2;
}

bool send_text(SOCKET s, const std::string& text) {
    return NonBlockingWrite(s, text.data(), int(text.size()));
}

long long GetFileSizeKVT(const std::string& path) {
    // Sharing for reading only means the open fails while the spool file is still held for
    // writing, so KVTCloseJob closes its handle before the job is sent.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    // The high half counts units of 4 GB: high 1 and low 5 give 4294967301.
    return (static_cast<long long>(high) << 32) | low;
}

// Sends at most count bytes, the number already announced to the host, in pieces of up to 256: a
// count of 600 goes out as 256, 256 and 88.
bool SendFile(SOCKET s, const std::string& path, long long count) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char piece[file_piece];
    long long left = count;
    bool ok = true;
    while (left > 0) {
        DWORD got = 0;
        DWORD want = DWORD(left < file_piece ? left : file_piece);
        if (!ReadFile(file, piece, want, &got, nullptr) || got == 0) break;
        if (!NonBlockingWrite(s, piece, int(got))) {
            ok = false;
            break;
        }
        left -= got;
    }
    CloseHandle(file);
    return ok;
}

// A reply byte that must be 0.
bool acknowledged(SOCKET s) {
    return ProcessHostReply(s) == 0;
}

// Owns the socket from here on: each return passes through CloseProcedure, so the caller must not
// close it again.
int SendDataProcedure(SOCKET s, LprJob& job, HWND dialog) {
    char text[256];
    if (GetString(text, IDS_SENDING_JOB)) SetCurrentOperation(text, dialog);
    std::string stem = job_file_stem(job.number, local_host_name());

    if (!send_text(s, "\x02" + job.queue + "\n")) return CloseProcedure(s, send_queue);
    int reply = ProcessHostReply(s);
    if (reply != 0) {
        if (reply >= 1) DisplayString(nullptr, IDS_NOT_ACCEPTING);
        return CloseProcedure(s, queue_reply);
    }

    // The size must be known before the header, because LPD announces the byte count ahead of the
    // bytes. Job 2 on myhost with 1234 bytes is announced as "1234 dfA002myhost".
    job.data_size = GetFileSizeKVT(job.spool_file_name);
    if (job.data_size < 0) return CloseProcedure(s, send_data_header);
    if (!send_text(s, "\x03" + std::to_string(job.data_size) + " d" + stem + "\n"))
        return CloseProcedure(s, send_data_header);
    reply = ProcessHostReply(s);
    if (reply != 0) {
        if (reply == 2) DisplayString(nullptr, IDS_OUT_OF_MEMORY);
        return CloseProcedure(s, data_header_reply);
    }
    if (!SendFile(s, job.spool_file_name, job.data_size) || !SendAckToClient(s, 0))
        return CloseProcedure(s, send_data);
    if (!acknowledged(s)) return CloseProcedure(s, data_reply);

    ControlFields fields;
    // ControlFields holds only views, so these strings and the stem must live until
    // BuildControlFile has returned.
    std::string host = control_text(local_host_name(), max_control_host);
    std::string document = control_text(job.document, max_job_name);
    fields.local_host = host;
    fields.document = document;
    fields.user = job.user;
    fields.stem = stem;
    fields.copies = job.copies;
    std::string control = BuildControlFile(control_buffer_size, fields);
    if (!send_text(s, "\x02" + std::to_string(control.size()) + " c" + stem + "\n"))
        return CloseProcedure(s, send_control_header);
    if (!acknowledged(s)) return CloseProcedure(s, control_header_reply);
    if (!send_text(s, control) || !SendAckToClient(s, 0)) return CloseProcedure(s, send_control);
    if (!acknowledged(s)) return CloseProcedure(s, control_reply);
    return CloseProcedure(s, send_done);
}

} // namespace

int DoLPRrequest(LprJob& job) {
    char title[256];
    set_current_dialog(SetupPrintCancelDialogBox(GetFocus(), GetString(title, IDS_PRINTING)));
    // Names from the settings go into command lines only when they cannot change them.
    int code = lpr_ok;
    if (!is_wire_name(job.host, max_host_name))
        code = lpr_unresolved;
    else if (!is_wire_name(job.queue, max_queue_name))
        code = lpr_bad_queue_name;
    SOCKET s = code == lpr_ok ? ConnecttoHost(job.host.c_str(), lpd_port, &code) : INVALID_SOCKET;
    if (s == INVALID_SOCKET) {
        destroy_current_dialog();
        RemoveJobFromList(&job);
        return code;
    }
    int result = SendDataProcedure(s, job, current_dialog());
    // This destroys the job that the reference names, so neither this function nor its caller may
    // touch the job afterwards.
    RemoveJobFromList(&job);
    EndSocketUse();
    destroy_current_dialog();
    return result == 0 ? lpr_ok : result == 1 ? lpr_cancelled : lpr_spool_write;
}

} // namespace kvt::lpr
