// Starting and stopping the hostile FTP server of the tests.
#include "hostile_server.h"

#include "python_server.h"
#include "vsftpd_peer.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ftp_test {

namespace {

// Files and listings come from files beside the script; each command line goes to the log.
constexpr const char* kScript = R"(import os, posixpath, signal, socket, sys, time
signal.alarm(60)  # whatever happens, the server is gone within a minute
cfg = dict(a.split('=', 1) for a in sys.argv[1:])
base = cfg['base']
what = cfg['misbehaviour']

def data_of(name):
    path = os.path.join(base, name)
    return open(path, 'rb').read() if os.path.exists(path) else None

def flood(conn, line):
    try:
        while True:
            conn.sendall(line)
    except OSError:
        pass

def serve(conn):
    log = open(os.path.join(base, 'commands'), 'a')
    send = lambda text: conn.sendall(text.encode() + b'\r\n')
    if what == 'endless_greeting':
        return flood(conn, b'220-' + b'x' * 70 + b'\r\n')
    if what == 'telnet_flood':
        send('220 ready')
        return flood(conn, b'\xff\xfb\x01\xff\xfd\x03' * 200)
    send('220 ready')
    listener = None
    active = None
    cwd = '/'
    reader = conn.makefile('rb')
    while True:
        line = reader.readline()
        if not line:
            return
        line = line.decode('latin-1').rstrip('\r\n')
        log.write(line + '\n')
        log.flush()
        verb, _, arg = line.partition(' ')
        verb = verb.upper()
        if verb == 'USER':
            send('331 password')
        elif verb == 'PASS':
            send('230 in')
        elif verb == 'SYST':
            if what == 'endless_reply':
                return flood(conn, b'215-' + b'y' * 70 + b'\r\n')
            send('215 ' + cfg['syst'])
        elif verb == 'PWD':
            send('257 "%s" is current' % cwd)
        elif verb == 'PASV':
            listener = socket.socket()
            listener.bind(('127.0.0.1', 0))
            listener.listen(1)
            port = listener.getsockname()[1]
            send('227 Entering Passive Mode (127,0,0,1,%d,%d)' % (port >> 8, port & 255))
        elif verb == 'PORT':
            parts = [int(p) for p in arg.split(',')]
            active = ('.'.join(map(str, parts[:4])), parts[4] * 256 + parts[5])
            listener = None
            send('200 PORT ok')
        elif verb in ('RETR', 'STOR', 'LIST', 'NLST'):
            body = {'LIST': data_of('listing'), 'NLST': data_of('names')}.get(verb)
            if verb == 'RETR':
                body = data_of('file.' + arg)
                if body is None:
                    send('550 no such file')
                    continue
            if verb == 'RETR':
                send('150 Opening BINARY mode data connection for %s (%d bytes).' % (arg, len(body)))
            else:
                send('150 opening data connection')
            if listener is not None:
                data, _ = listener.accept()
                listener.close()
                listener = None
            else:
                data = socket.create_connection(active)
            if verb == 'STOR':
                if what == 'hung_upload':
                    # Never reads and never answers again, as a hung server: what the client
                    # says is only logged until it goes.
                    stalled = data
                    for line in reader:
                        log.write(line.decode('latin-1').rstrip('\r\n') + '\n')
                        log.flush()
                    return
                if what == 'stall_upload':
                    # Never reads; only looks whether the client gave up (its connection is
                    # no longer established) to say so.
                    while data.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0] == 1:
                        time.sleep(0.05)
                    data.close()
                    send('426 transfer aborted')
                    continue
                while data.recv(65536):
                    pass
                data.close()
                send('226 stored')
                continue
            if verb == 'RETR' and what in ('cut_download', 'short_download'):
                data.sendall(body[:int(cfg['cut_length'])])
                data.close()
                if what == 'cut_download':
                    return  # no final reply: the control connection closes too
                send('226 done')  # as if all had been sent
                continue
            data.sendall(body or b'')
            data.close()
            send('226 done')
        elif verb == 'QUIT':
            send('221 bye')
            return
        elif verb in ('TYPE', 'MODE', 'STRU', 'NOOP'):
            send('200 ok')
        elif verb == 'CWD':
            path = posixpath.normpath(posixpath.join(cwd, arg))
            if path == '/' or path.split('/')[-1] in cfg['directories'].split('|'):
                cwd = path
                send('250 ok')
            else:
                send('550 not a directory')
        elif verb in ('CDUP', 'DELE', 'MKD', 'RMD'):
            send('250 ok')
        else:
            send('502 not here')

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', int(cfg['port'])))
server.listen(4)
while True:
    conn, _ = server.accept()
    try:
        serve(conn)
    except OSError:
        pass
    conn.close()
)";

} // namespace

// Lays out a working directory for the script, then starts it. A missing interpreter or a failed
// start is not thrown but shows as available() being false with the cause in why_unavailable(), so
// a test checks that before it uses port(). The file system calls can still throw.
HostileServer::HostileServer(const std::string& directory, const std::string& name,
                             const HostileSetup& setup) {
    namespace fs = std::filesystem;
    // Tested before anything is written: on this return pid_ stays -1, port_ stays 0 and log_
    // stays empty, so commands() gives an empty list.
    if (::access(kPython, X_OK) != 0) {
        why_ = "python3 is not installed";
        return;
    }
    // An existing directory of that name is taken as it is. The fixed files are overwritten, but a
    // "file." entry left by an earlier setup stays there and is still served.
    const fs::path base = fs::path(directory) / name;
    fs::create_directories(base);
    // Each stream here is a temporary that closes at the end of its statement, so the contents are
    // on disk before the script is started below.
    std::ofstream(base / "server.py") << kScript;
    // The script opens this file anew for each LIST and sends its bytes as they are, so the setup
    // supplies its own "\r\n" line ends. An empty listing gives a data connection that closes
    // without a byte.
    std::ofstream(base / "listing", std::ios::binary) << setup.listing;
    std::ofstream(base / "names", std::ios::binary) << setup.names;
    // The prefix keeps served names apart from the script, the listings and the log: "RETR
    // big.bin" reads "file.big.bin", and a name without such a file gets a 550 reply.
    for (const auto& [file, contents] : setup.files)
        std::ofstream(base / ("file." + file), std::ios::binary) << contents;
    log_ = (base / "commands").string();
    // Empties the log. The script opens it for appending, so without this the commands of an
    // earlier server in the same directory would count as sent to this one.
    std::ofstream(log_).flush();
    // The port is settled on this side because the script binds the number it is given and reports
    // none back.
    port_ = unused_port();
    // The script's path comes first, and the script reads the rest as key=value pairs. It splits
    // at the first '=' only, so a value may hold more of them. It looks the keys up without
    // defaults, so an empty value is still passed, as in "misbehaviour=" for a server that
    // behaves.
    const std::vector<std::string> arguments = {
        (base / "server.py").string(),
        "base=" + base.string(),
        "port=" + std::to_string(port_),
        "misbehaviour=" + setup.misbehaviour,
        "syst=" + setup.syst,
        "cut_length=" + std::to_string(setup.cut_length),
        "directories=" + setup.directories,
    };
    pid_ = start_python_server(arguments, port_);
    // port_ keeps its number after a failed start, so a nonzero port() does not show that a server
    // is listening.
    if (pid_ < 0) why_ = "the hostile server did not start";
}

// Runs with pid_ at -1 too, when nothing was started. The directory and its log stay on disk.
HostileServer::~HostileServer() {
    stop_python_server(pid_);
}

// Reads the log afresh at each call, so a later call can return more. The script flushes a command
// before it answers it, so once the client has the reply, the command is found here. Connections
// served one after another add to the same list.
std::vector<std::string> HostileServer::commands() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    // The script strips "\r\n" and ends each entry with "\n", so a line compares equal to plain
    // text such as "STOR up.bin". A log that cannot be opened yields no lines, not an error.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

} // namespace ftp_test
