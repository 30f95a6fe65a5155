// The pseudo-terminal side of the recorder.
#include "pty_host.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trmvue32 {

// Runs a program under a pseudo-terminal and exchanges bytes with it. start forks and keeps the
// master descriptor and the child's id, which the reads and writes then use. stop closes the one,
// reaps the other and sets both to -1, so the destructor can follow an explicit stop without harm.
PtyHost::~PtyHost() {
    stop();
}

bool PtyHost::start(const std::vector<std::string>& argv, std::string_view term, int rows,
                    int columns) {
    if (argv.empty()) return false;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // setenv needs a terminated string, which a string_view does not promise.
    const std::string term_value(term);

    const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("TERM", term_value.c_str(), 1);
        // Inherited values could outweigh the size given to the pty.
        unsetenv("COLUMNS");
        unsetenv("LINES");
        execvp(args[0], args.data());
        // Leaves without running the exit handlers copied from the parent, whose start returns
        // true once the fork has succeeded.
        _exit(127);
    }
    child_ = pid;
    return true;
}

bool PtyHost::write_keys(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t n = ::write(master_, keys.data(), keys.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool PtyHost::read_until_idle(std::chrono::milliseconds idle, std::chrono::milliseconds limit,
                              bool need_output,
                              const std::function<void(std::string_view)>& on_chunk) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limit;
    bool seen = !need_output;
    char buffer[4096];
    for (;;) {
        const auto now = clock::now();
        if (now >= deadline) return true;
        // With idle 400 ms and limit 10400 ms, the first output may take the whole limit; after
        // it, 400 ms of quiet ends the read.
        auto wait =
            seen ? idle : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        wait =
            std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
        pollfd fd{master_, POLLIN, 0};
        // The casts round down, so 0.6 ms left would become 0 and spin; one more millisecond makes
        // poll sleep.
        const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (seen) return true;
            continue;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false; // EIO once the child has gone
        seen = true;
        on_chunk(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

void PtyHost::stop() {
    // Closing our side first: a child that writes while it ends must not block on a full pty.
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (child_ > 0) {
        int status = 0;
        // Gives the child about a second (50 x 20 ms) to end by itself.
        for (int tries = 0; tries < 50 && ::waitpid(child_, &status, WNOHANG) == 0; ++tries)
            ::usleep(20000);
        // Returns 0 only for a child still running; one reaped in the loop gives -1 and is not
        // killed.
        if (::waitpid(child_, &status, WNOHANG) == 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, &status, 0);
        }
        child_ = -1;
    }
}

} // namespace trmvue32
