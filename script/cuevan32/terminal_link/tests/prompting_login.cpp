// The "login" program the real telnet server runs for the script processor's tests: it asks
// for a user name and a password the way a host's login does, then answers one command a line
// until "bye" (which ends the session at any prompt). Every byte it receives is appended to the
// record file named by its argument.
//   lines        -> "alpha beta\r\ngamma\r\n"
//   enq          -> ENQ (the terminal answers with its answerback), then "sent ENQ\r\n"
//   flood N      -> N bytes of filler lines, then "FLOOD-END\r\n"
//   timed N      -> the same, with a cursor-position request between the filler and the end
//                   mark: the terminal's answer (recorded) shows it has taken in every byte
//   anything     -> "you said: TEXT\r\n"
// Each answer ends with the prompt "$ ".
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

int record = -1;

void write_all(const std::string& text) {
    const char* bytes = text.data();
    std::size_t length = text.size();
    while (length > 0) {
        const ssize_t n = ::write(1, bytes, length);
        if (n <= 0) std::exit(0);
        bytes += n;
        length -= std::size_t(n);
    }
}

// A line up to CR; the LF or NUL that telnet sends after a CR is skipped. False at the end.
void say_goodbye() {
    write_all("goodbye\r\n");
    ::tcdrain(1);
    ::usleep(300 * 1000);
    std::exit(0);
}

// "bye" ends the session at any prompt.
bool read_line(std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        if (::read(0, &c, 1) != 1) return false;
        if (record >= 0) (void)!::write(record, &c, 1);
        if (c == '\r') {
            if (line == "bye") say_goodbye();
            return true;
        }
        if (c != '\n' && c != '\0') line += c;
    }
}

void flood(long count, bool synchronised) {
    const std::string filler =
        "0123456789 the quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmn\r\n";
    std::string block;
    while (block.size() < 65536) block += filler;
    while (count > 0) {
        const std::size_t n = std::size_t(std::min<long>(count, long(block.size())));
        write_all(block.substr(0, n));
        count -= long(n);
    }
    if (synchronised) {
        write_all("\x1b[6n");
        for (char c = 0; c != 'R';) {
            if (::read(0, &c, 1) != 1) std::exit(0);
            if (record >= 0) (void)!::write(record, &c, 1);
        }
    }
    write_all("FLOOD-END\r\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    termios mode{};
    if (::tcgetattr(0, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(0, TCSANOW, &mode);
    }
    record = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::string user, password, line;
    // An empty answer asks again, as a host's login does.
    do {
        write_all("\r\nlogin: ");
        if (!read_line(user)) return 0;
    } while (user.empty());
    write_all("\r\nPassword: ");
    if (!read_line(password)) return 0;
    write_all("\r\nWelcome " + user + "\r\n$ ");
    while (read_line(line)) {
        if (line.empty())
            ;
        else if (line == "lines")
            write_all("alpha beta\r\ngamma\r\n");
        else if (line == "enq")
            write_all("\x05sent ENQ\r\n");
        else if (line.rfind("flood ", 0) == 0)
            flood(std::atol(line.c_str() + 6), false);
        else if (line.rfind("timed ", 0) == 0)
            flood(std::atol(line.c_str() + 6), true);
        else
            write_all("you said: " + line + "\r\n");
        write_all("$ ");
    }
    return 0;
}
