// Starting and stopping pyftpdlib for the tests.
#include "pyftpdlib_peer.h"

#include "python_server.h"
#include "vsftpd_peer.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace ftp_test {

namespace {

// Runs a small FTP server in a python3 process of its own. The constructor makes a directory with
// the anonymous root, writes the embedded script and any custom listing there, and passes the
// settings on the command line, from which the script answers SYST, PORT and LIST. When the start
// fails, pid_ stays negative and why_ holds the reason, so callers check available() before using
// the port.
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

} // namespace

PyftpdlibPeer::PyftpdlibPeer(const std::string& directory, const std::string& name,
                             const PyftpdlibSetup& setup) {
    namespace fs = std::filesystem;
    // Checked before anything is written: without the interpreter or the library no directory is
    // made and port_ stays 0.
    if (::access(kPython, X_OK) != 0 || ::access(kLibrary, R_OK) != 0) {
        why_ = "pyftpdlib is not installed (Debian package python3-pyftpdlib)";
        return;
    }
    const fs::path base = fs::path(directory) / name;
    root_ = (base / "root").string();
    fs::create_directories(base / "root");
    const fs::path script = base / "server.py";
    // The temporary stream closes at the end of this statement, so the script is flushed to disk
    // before python3 reads it.
    std::ofstream(script) << kScript;
    std::string listing;
    // With no listing the path stays empty, and the script falls back to the library's own LIST.
    if (!setup.listing.empty()) {
        listing = (base / "listing").string();
        std::ofstream(listing, std::ios::binary) << setup.listing;
    }
    port_ = unused_port();
    // The script splits each argument at its first '=' only, so banner=a=b still yields the banner
    // a=b.
    const std::vector<std::string> arguments = {
        script.string(),
        "root=" + root_,
        "port=" + std::to_string(port_),
        "banner=" + setup.banner,
        "syst=" + setup.syst,
        "listing=" + listing,
        std::string("refuse_port=") + (setup.refuse_port ? "1" : "0"),
    };
    pid_ = start_python_server(arguments, port_);
    if (pid_ < 0) why_ = "pyftpdlib did not start";
}

PyftpdlibPeer::~PyftpdlibPeer() {
    stop_python_server(pid_);
}

} // namespace ftp_test
