// The pieces of the "login" programs the tests have the system's telnet server run in place of
// a login: a raw terminal, a record of every byte received, and a goodbye that ends the
// session from the host's side.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

namespace recording_login {

inline void write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= std::size_t(n);
    }
}

// The terminal passes every byte through as it came: the tests check them byte for byte.
inline void make_terminal_raw() {
    termios mode{};
    if (::tcgetattr(0, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(0, TCSANOW, &mode);
    }
}

// The record file, appended to; -1 when it cannot be opened.
inline int open_record(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

inline void say_goodbye() {
    static const char goodbye[] = "goodbye\r\n";
    write_all(1, goodbye, sizeof goodbye - 1);
    ::tcdrain(1);
    // The server drops what its terminal still holds once its login has gone.
    ::usleep(300 * 1000);
}

} // namespace recording_login
