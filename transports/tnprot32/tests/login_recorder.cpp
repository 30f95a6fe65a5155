// The "login" program the real telnet server runs for the tests in place of a login: it puts its
// terminal in raw mode, says "ready", appends every byte it receives to the record file named by
// its argument, prints known bytes after the first input, and on "bye" says goodbye and exits
// (which ends the connection from the host's side).
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

void write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= size_t(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    termios mode{};
    if (::tcgetattr(0, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(0, TCSANOW, &mode);
    }
    const int record = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
            static const char goodbye[] = "goodbye\r\n";
            write_all(1, goodbye, sizeof goodbye - 1);
            ::tcdrain(1);
            // The server drops what its terminal still holds once its login has gone.
            ::usleep(300 * 1000);
            break;
        }
    }
    ::close(record);
    return 0;
}
