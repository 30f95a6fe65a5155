// The "login" program the real telnet server runs for the tests in place of a login: it puts its
// terminal in raw mode, says "ready", appends every byte it receives to the record file named by
// its argument, prints known bytes after the first input, and on "bye" says goodbye and exits
// (which ends the connection from the host's side).
#include "recording_login.h"

#include <string>

using namespace recording_login;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    make_terminal_raw();
    const int record = open_record(argv[1]);
    if (record < 0) return 3;
    static const char ready[] = "ready\r\n";
    write_all(1, ready, sizeof ready - 1);
    std::string seen;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) break;
        write_all(record, buffer, size_t(n));
        // After the first input, once the options have settled: a byte 255 (doubled by the
        // host) and a bare CR (sent as CR NUL while the host is not in binary mode).
        if (seen.empty()) {
            static const char banner[] = "ff:\xff cr:\rx\r\n";
            write_all(1, banner, sizeof banner - 1);
        }
        seen.append(buffer, size_t(n));
        if (seen.find("bye") != std::string::npos) {
            say_goodbye();
            break;
        }
    }
    ::close(record);
    return 0;
}
