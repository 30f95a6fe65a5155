// LPRng's lpd from Debian's package, unpacked (never installed: it would remove CUPS) and run
// on port 515 of the test's network namespace with a configuration, permissions and spool of
// its own, seen through a private /etc in a mount namespace. Printing on its queue "raw" is
// disabled, so that jobs wait there to be listed, removed and read back.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace lpr_testing {

// The unpacked package's root; fetched (before the test leaves the host's network) into the
// cache that scripts/packages.sh fills. Empty, with the reason, when it cannot be had.
std::string find_lprng(std::string& why);

class LprngPeer {
  public:
    // Queues beyond "raw", each with a spool of its own (printing disabled too).
    // `config`: further lpd.conf lines (the package's clients read the same file).
    explicit LprngPeer(const std::string& lprng_root, const std::vector<std::string>& more = {},
                       const std::string& config = "");
    ~LprngPeer();
    bool running() const { return pid_ > 0; }

    // Runs one of the package's clients (lpr, lpq, lprm) in the same private /etc.
    int run_client(const std::vector<std::string>& args, std::string* output = nullptr);

    // The waiting jobs' files in the spool: names starting with the prefix ("df", "hf").
    std::vector<std::string> spool_files(const std::string& prefix,
                                         const std::string& queue = "raw") const;
    std::string spool_file(const std::string& name) const;
    // Runs a shell command line in the private /etc (the package's clients under $LPRNG).
    int run_shell(const std::string& line);

  private:
    void stop();
    pid_t spawn(const std::vector<std::string>& command, int output_fd);

    std::string lprng_;
    std::string work_;
    std::string spool_;
    pid_t pid_ = -1;
};

} // namespace lpr_testing
