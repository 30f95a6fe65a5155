// Sessions with the registration service over the modem: the registration or feedback sent
// as the answer file's bytes, the service's archive and result taken back; and the modem
// diagnostics, written to the answer file's [Modem Diagnostics].
#include "library_state.h"
#include "modem_line.h"

#include "win/kernel.h"
#include "win/user.h"

#include <cstdlib>
#include <functional>

namespace mrlwn32 {

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> dial_results = {"CONNECT",    "NO DIALTONE", "NO DIAL TONE", "BUSY",
                                               "NO CARRIER", "NO ANSWER",   "ERROR"};

bool read_whole(const std::string& path, std::string& out) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[8192];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        out.append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool write_whole(const char* path, const std::string& bytes) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string port_name() {
    return comms_setting("Modem", "Port", "COM1");
}

// Resets the modem and dials the service; the session result when that fails, else none.
std::optional<int> reach_service(ModemLine& line) {
    status(mrl_status_noui_init, "Initializing modem");
    if (!line.open(port_name())) {
        status(mrl_status_text, "A modem could not be found.");
        return mrl_failed;
    }
    std::string init = comms_setting("Modem", "Init", "ATZ");
    if (line.command(init, {"OK"}, 5s) != "OK") {
        status(mrl_status_text, "A modem could not be found.");
        return line.aborted() ? mrl_cancelled : mrl_failed;
    }
    std::string phone = comms_setting("Modem", "Phone", "");
    status(mrl_status_noui_dialing, "Dialing " + phone);
    auto dialled = line.command(comms_setting("Modem", "Dial", "ATDT") + phone, dial_results, 90s);
    if (dialled == "CONNECT") {
        status(mrl_status_noui_signon, "Connected");
        return std::nullopt;
    }
    line.hang_up();
    if (line.aborted()) return mrl_cancelled;
    if (dialled == "NO DIALTONE" || dialled == "NO DIAL TONE") {
        status(mrl_status_text, "A phone line is not attached to your modem.");
        return mrl_no_phone_line;
    }
    status(mrl_status_text, "The registration service could not be reached.");
    return mrl_failed;
}

int exchange(ModemLine& line, const std::string& request) {
    std::string answers;
    if (!read_whole(session().answers, answers)) return mrl_failed;
    status(mrl_status_noui_beginreg, "Sending");
    if (!line.write(request + " " + std::to_string(answers.size()) + "\r\n" + answers))
        return mrl_failed;
    for (;;) {
        auto reply = line.read_line(60s);
        if (!reply) return line.aborted() ? mrl_cancelled : mrl_failed;
        if (reply->starts_with("ARCHIVE ")) {
            char* end = nullptr;
            unsigned long size = std::strtoul(reply->c_str() + 8, &end, 10);
            if (end == reply->c_str() + 8 || size > 16u * 1024 * 1024) return mrl_failed;
            status(mrl_status_text, "Receiving");
            auto archive = line.read_bytes(size, 60s);
            if (!archive || !write_whole("ACTION.PCA", *archive))
                return line.aborted() ? mrl_cancelled : mrl_failed;
        } else if (reply->starts_with("RESULT ")) {
            return std::atoi(reply->c_str() + 7);
        } else if (reply->starts_with("NO CARRIER")) {
            return mrl_failed;
        }
    }
}

// What was sent is done with: the answer file gives way to the section the wizard saved
// in its backup before the session, or goes.
void replace_answers(const std::string& answers) {
    std::string backup = answers;
    size_t dot = backup.rfind('.');
    if (dot != std::string::npos && backup.find('\\', dot) == std::string::npos) backup.erase(dot);
    backup += ".BKP";
    DeleteFileA(answers.c_str());
    if (GetFileAttributesA(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
        CopyFileA(backup.c_str(), answers.c_str(), FALSE);
}

int run_session(const std::string& request) {
    SessionState& s = session();
    if (application().with_system_info()) write_system_section(s.answers);
    ModemLine line([] { return session().abort; });
    status(mrl_status_noui_begin);
    int result = 0;
    if (auto refused = reach_service(line)) {
        result = *refused;
    } else {
        result = exchange(line, request);
        status(mrl_status_noui_logoff, "Disconnecting");
        if (!line.aborted()) line.write("BYE\r\n");
        line.hang_up();
        if (line.aborted()) result = mrl_cancelled;
    }
    line.close();
    s.result = result;
    if (result == mrl_success || result == mrl_success_with_archive) replace_answers(s.answers);
    status(mrl_status_noui_finished);
    return result;
}

void run_diagnostics() {
    SessionState& s = session();
    const std::string port = port_name();
    const char* ini = s.answers.c_str();
    auto put = [&](const char* key, const std::string& value) {
        WritePrivateProfileStringA("Modem Diagnostics", key, value.c_str(), ini);
    };
    ModemLine line([] { return session().abort; });
    status(mrl_status_noui_md);
    std::string digit(1, port.back());
    status(mrl_status_text, "Looking for modem on COM" + digit);
    put("COMM PORT", port);
    bool attached = line.open(port);
    if (attached) {
        status(mrl_status_text, "Resetting modem on COM" + digit);
        attached = line.command(comms_setting("Modem", "Init", "ATZ"), {"OK"}, 5s) == "OK";
    }
    put("Modem Attached?", attached ? "Yes" : "No");
    int result = attached ? mrl_success : mrl_failed;
    if (attached) {
        status(mrl_status_text, "Identifying Manufacturer.");
        put("Modem Type",
            line.command("ATE0V1", {"OK"}, 5s) == "OK" ? "Hayes compatible" : "Unknown");
        status(mrl_status_text, "Identification complete.");
        status(mrl_status_text, "Checking phone line.");
        std::string phone = comms_setting("Modem", "Phone", "");
        auto dialled =
            line.command(comms_setting("Modem", "Dial", "ATDT") + phone, dial_results, 90s);
        bool no_line = dialled == "NO DIALTONE" || dialled == "NO DIAL TONE";
        put("Phone Line Attached?", no_line ? "No" : dialled ? "Yes" : "Unknown");
        status(mrl_status_text, "Checking data rate.");
        if (dialled == "CONNECT") {
            put("Max data rate", line.connect_rate().empty() ? "Unknown" : line.connect_rate());
            line.write("BYE\r\n");
        }
        line.hang_up();
        if (no_line) result = mrl_no_phone_line;
        if (line.aborted()) result = mrl_cancelled;
    }
    line.close();
    s.result = result;
    status(mrl_status_noui_finished);
}

// A session starts from the message loop, so that a screen shown meanwhile hears its
// progress; asking for its result first runs it at once.
std::function<void()> pending_session;
UINT_PTR pending_timer = 0;

void run_pending() {
    if (pending_timer) KillTimer(nullptr, pending_timer);
    pending_timer = 0;
    auto work = std::move(pending_session);
    pending_session = nullptr;
    if (work) work();
}

void CALLBACK pending_due(HWND, UINT, UINT_PTR, DWORD) {
    run_pending();
}

int start_later(std::function<void()> work) {
    if (!session().open) return 0;
    run_pending(); // one session at a time
    pending_session = std::move(work);
    pending_timer = SetTimer(nullptr, 0, 0, pending_due);
    if (!pending_timer) run_pending();
    return 1;
}

} // namespace

} // namespace mrlwn32

using namespace mrlwn32;

extern "C" {

KVT_API UINT_PTR WINAPI MrlBeginSession(HWND, LPCSTR, LPCSTR answers, LPCSTR) {
    SessionState& s = session();
    s.open = true;
    s.answers = answers ? answers : "";
    s.result = mrl_failed;
    s.abort = false;
    return 1;
}

KVT_API int WINAPI MrlEndSession() {
    run_pending();
    session().open = false;
    return 1;
}

KVT_API int WINAPI MrlStatusWindow(HWND window, UINT message) {
    session().status_window = window;
    session().status_message = message;
    return 1;
}

KVT_API int WINAPI MrlAbortSession() {
    session().abort = true;
    return 1;
}

KVT_API int WINAPI MrlSendRegistration(HWND, int) {
    return start_later([] { run_session("REGISTER " + application().name); });
}

KVT_API int WINAPI MrlSendFeedback(HWND, int, LPCSTR bucket) {
    std::string name = bucket && *bucket ? bucket : "Default";
    return start_later([name] { run_session("FEEDBACK " + name); });
}

KVT_API int WINAPI MrlSessionResult(int* result, int) {
    run_pending();
    if (result) *result = session().result;
    return session().result;
}

KVT_API int WINAPI MrlModemDiagnostics(HWND, int) {
    return start_later(run_diagnostics);
}

} // extern "C"
