// The far end of a timed run: it writes a whole text to the terminal on an accepted
// connection while it reads and drops whatever the terminal sends back, so that the
// terminal's replies never block it.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace trmvue32_test {

// `before_sending` runs once the reader is up, just before the first byte goes. The connection
// is held a second after the last byte, so that the terminal has read it all before it ends.
template <typename BeforeSending>
void send_text_and_close(int connection, const std::string& text, BeforeSending before_sending) {
    std::thread reader([connection] {
        char buffer[4096];
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
    });
    before_sending();
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::send(connection, text.data() + at,
                                 std::min<std::size_t>(65536, text.size() - at), MSG_NOSIGNAL);
        if (n <= 0) break;
        at += std::size_t(n);
    }
    ::sleep(1);
    ::shutdown(connection, SHUT_RDWR);
    reader.join();
    ::close(connection);
}

} // namespace trmvue32_test
