// The tests' DDE client child process (see dde_client.h).
#include "dde_client.h"

#include "testing/testing.h"
#include "win/dde.h"
#include "win/user.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace dde_test {

// Plays a script of DDE transactions as a separate client process and records each outcome as text
// a test can compare. The child main reads one line at a time, splits it into unescaped fields and
// runs the matching transaction on the single current conversation. Advised data takes another
// path: the DDEML callback appends it to a shared string, which fills while messages are pumped
// and is reported on request. A script has to connect before its other transactions, and values
// are escaped on output so that each result stays on one line.
std::string escape(const std::string& raw) {
    std::string out;
    for (unsigned char c : raw) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            // The unsigned loop variable keeps high bytes positive, so 0xFF becomes \xFF; four
            // characters and the zero fit the buffer.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

// Reverses escape. A backslash that ends the text is kept, and one before any other character is
// dropped, which is also how a doubled backslash becomes one.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

} // namespace dde_test

namespace {

using namespace std::chrono_literals;
using dde_test::escape;
using dde_test::unescape;

DWORD instance = 0;
std::string advised;
bool disconnected = false;

// The first call, with no buffer, only asks for the size. The text is then cut at its first zero,
// so the terminator and anything after it are left out.
std::string text_of(HDDEDATA data) {
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string text(size, '\0');
    DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), size, 0);
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

HDDEDATA CALLBACK callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    if (type == XTYP_ADVDATA) {
        advised += text_of(data);
        return HDDEDATA(uintptr_t(DDE_FACK));
    }
    if (type == XTYP_DISCONNECT) disconnected = true;
    return nullptr;
}

// Dispatches messages until done() holds or the limit passes. The wait is capped at 20 ms because
// a condition such as a file appearing brings no message to wake it. Callers ignore the result and
// write their line after a timeout too.
template <typename Done> bool pump_until(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

HSZ hsz(const std::string& text) {
    return DdeCreateStringHandleA(instance, text.c_str(), CP_WINANSI);
}

// Splits before unescaping, so an escaped tab stays inside its field. An empty line gives no
// fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(unescape(field));
    return out;
}

} // namespace

// Exits with 2 when a path is missing and 3 when DDEML does not start. Failed transactions show
// only in the output file, not in the exit code.
KVT_CHILD_MAIN(dde_client) {
    if (args.size() < 2) return 2;
    if (DdeInitializeA(&instance, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 3;
    std::ifstream script(args[0]);
    std::ofstream out(args[1], std::ios::app);
    // Flushed line by line because the test reads the file while this process is still running.
    const auto say = [&](const std::string& line) { out << line << "\n" << std::flush; };
    HCONV conversation = nullptr;
    std::string line;
    while (std::getline(script, line)) {
        const auto f = fields(line);
        if (f.empty()) continue;
        const std::string& verb = f[0];
        const std::string arg = f.size() > 1 ? f[1] : "";
        if (verb == "connect") {
            conversation = DdeConnect(instance, hsz("trmvue32"), hsz(arg), nullptr);
            say(conversation ? "connect ok" : "connect fail");
        } else if (verb == "exec") {
            std::string text = arg;
            // The length counts the terminating zero: "[APPLY]" goes out as 8 bytes.
            const HDDEDATA ack =
                DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() + 1),
                                     conversation, nullptr, 0, XTYP_EXECUTE, 10000, nullptr);
            // Read after a refusal as well, since the tests check the code left by refused
            // commands; "?" means the request itself failed.
            const HDDEDATA rc = DdeClientTransaction(nullptr, 0, conversation, hsz("ExecRetCode"),
                                                     CF_TEXT, XTYP_REQUEST, 10000, nullptr);
            say(std::string("exec ") + (ack ? "ack " : "nack ") + (rc ? text_of(rc) : "?"));
        } else if (verb == "request") {
            const HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, hsz(arg), CF_TEXT,
                                                       XTYP_REQUEST, 10000, nullptr);
            say("request " + arg + " " + (data ? escape(text_of(data)) : "-"));
        } else if (verb == "poke") {
            std::string text = f.size() > 2 ? f[2] : "";
            const HDDEDATA ack =
                DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() + 1),
                                     conversation, hsz(arg), CF_TEXT, XTYP_POKE, 10000, nullptr);
            say(ack ? "poke ack" : "poke nack");
        } else if (verb == "advise") {
            const HDDEDATA ok = DdeClientTransaction(nullptr, 0, conversation, hsz(arg), CF_TEXT,
                                                     XTYP_ADVSTART, 10000, nullptr);
            say(ok ? "advise ok" : "advise fail");
        } else if (verb == "collect") {
            // The stream is never cleared, so text that came during earlier transactions counts,
            // and the whole stream since the start is reported. A disconnect ends the wait early.
            pump_until([&] { return advised.find(arg) != std::string::npos || disconnected; }, 15s);
            say("collected " + escape(advised));
        } else if (verb == "hold") {
            pump_until([&] { return ::access(arg.c_str(), F_OK) == 0; }, 15s);
            say("held");
        } else if (verb == "clipboard") {
            // The format's bytes up to the first double zero (or the text up to its zero).
            std::string bytes = "-";
            const UINT format = arg == "CF_TEXT" ? CF_TEXT : RegisterClipboardFormatA(arg.c_str());
            if (OpenClipboard(nullptr)) {
                HANDLE data = GetClipboardData(format);
                // Retries for about a second (50 times 20 ms), closing the clipboard in between so
                // that another process can open it and supply the data.
                for (int retry = 0; data == nullptr && retry < 50; ++retry) {
                    CloseClipboard();
                    ::usleep(20000);
                    if (!OpenClipboard(nullptr)) break;
                    data = GetClipboardData(format);
                }
                if (data != nullptr) {
                    const auto* p = static_cast<const char*>(GlobalLock(data));
                    const std::size_t size = GlobalSize(data);
                    bytes.clear();
                    for (std::size_t i = 0; p != nullptr && i < size; ++i) {
                        // The first zero of a pair is already stored when the second stops the
                        // loop: a, 0, b, 0, 0 yields a, 0, b, 0.
                        if (p[i] == '\0' && (format == CF_TEXT || (i > 0 && p[i - 1] == '\0')))
                            break;
                        bytes += p[i];
                    }
                    GlobalUnlock(data);
                }
                CloseClipboard();
            }
            say("clipboard " + arg + " " + escape(bytes));
        } else if (verb == "die") {
            // Leaves without DdeDisconnect or DdeUninitialize, so the server has to notice the
            // loss by itself.
            out.close();
            ::_exit(0);
        } else if (verb == "disconnect") {
            DdeDisconnect(conversation);
            conversation = nullptr;
            say("disconnected");
        }
    }
    DdeUninitialize(instance);
    return 0;
}
