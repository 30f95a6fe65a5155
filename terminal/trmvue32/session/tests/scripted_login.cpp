// The "login" program the real telnet server runs for the terminal's tests: it puts its
// terminal in raw mode, says "ready" and asks the terminal for its device attributes, its
// cursor position and its answerback, appends every byte it receives to the record file named
// by its first argument, and on "bye" says goodbye and exits, which ends the session from the
// host's side. With a second argument it first writes that file's bytes to the terminal, and
// writes them again each time it receives "again".
// Found from here: the program is built on its own, with no include folders.
#include "../../../../transports/tnprot32/tests/recording_login.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

using namespace recording_login;

void write_file(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        write_all(1, buffer, size_t(n));
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    make_terminal_raw();
    const int record = open_record(argv[1]);
    if (record < 0) return 3;
    if (argc > 2) write_file(argv[2]);
    static const char ready[] = "ready\r\n\x1b[c\x1b[6n\x05";
    write_all(1, ready, sizeof ready - 1);
    std::string seen;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) break;
        write_all(record, buffer, size_t(n));
        seen.append(buffer, size_t(n));
        if (argc > 2 && seen.find("again") != std::string::npos) {
            write_file(argv[2]);
            seen.erase(0, seen.find("again") + 5);
        }
        if (seen.find("bye") != std::string::npos) {
            say_goodbye();
            break;
        }
    }
    ::close(record);
    return 0;
}
