// Starting and stopping pyftpdlib for the tests.
#include "pyftpdlib_peer.h"

#include "vsftpd_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ftp_test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kLibrary = "/usr/lib/python3/dist-packages/pyftpdlib/__init__.py";

// The server: settings come as key=value arguments, the listing from a file.
constexpr const char* kScript = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

cfg = dict(a.split('=', 1) for a in sys.argv[1:])
authorizer = DummyAuthorizer()
authorizer.add_anonymous(cfg['root'], perm='elradfmw')

class Handler(FTPHandler):
    banner = cfg['banner']

    def ftp_SYST(self, line):
        self.respond('215 ' + cfg['syst'])

    def ftp_PORT(self, line):
        if cfg['refuse_port'] == '1':
            self.respond('500 Active mode refused here.')
            return
        return FTPHandler.ftp_PORT(self, line)

    def ftp_LIST(self, path):
        if not cfg['listing']:
            return FTPHandler.ftp_LIST(self, path)
        with open(cfg['listing'], 'rb') as f:
            self.push_dtp_data(f.read(), isproducer=False, cmd='LIST')
        return path

Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(('127.0.0.1', int(cfg['port'])), Handler)
server.serve_forever()
)";

bool accepts(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

} // namespace

PyftpdlibPeer::PyftpdlibPeer(const std::string& directory, const std::string& name,
                             const PyftpdlibSetup& setup) {
    namespace fs = std::filesystem;
    if (::access(kPython, X_OK) != 0 || ::access(kLibrary, R_OK) != 0) {
        why_ = "pyftpdlib is not installed (Debian package python3-pyftpdlib)";
        return;
    }
    const fs::path base = fs::path(directory) / name;
    root_ = (base / "root").string();
    fs::create_directories(base / "root");
    const fs::path script = base / "server.py";
    std::ofstream(script) << kScript;
    std::string listing;
    if (!setup.listing.empty()) {
        listing = (base / "listing").string();
        std::ofstream(listing, std::ios::binary) << setup.listing;
    }
    port_ = unused_port();
    const std::vector<std::string> arguments = {
        kPython,
        script.string(),
        "root=" + root_,
        "port=" + std::to_string(port_),
        "banner=" + setup.banner,
        "syst=" + setup.syst,
        "listing=" + listing,
        std::string("refuse_port=") + (setup.refuse_port ? "1" : "0"),
    };
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Its log goes nowhere: the tests read what the driver does, not the server's chatter.
        std::freopen("/dev/null", "w", stderr);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 250 && !accepts(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!accepts(port_)) {
        why_ = "pyftpdlib did not start";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

PyftpdlibPeer::~PyftpdlibPeer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace ftp_test
