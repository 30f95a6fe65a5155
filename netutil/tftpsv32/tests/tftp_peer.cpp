// The TFTP tests' server runner, shell runner and scripted client.
#include "tftp_peer.h"

#include "testing/test_ports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tftp_test {

namespace {

// Finds the directory of the running test binary, where both Server constructors expect tftpsv32.
// readlink writes no terminating NUL, so the string is built from the returned length; a failed
// call gives an empty path.
std::string program_directory() {
    char self[4096] = "";
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Port 0 makes bind pick a free port, which is how the clients and the relay below get theirs.
sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Whether an IPv4 UDP socket is bound to the port, read from the kernel's socket table. A probe
// that binds the port itself would hold it for a moment, and a copy of the server taking the
// port over in that moment fails to bind and leaves the port unserved.
bool udp_port_bound(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        if (!(fields >> slot >> local)) continue;
        // The local address is hex on both sides of the colon: port 1069 on loopback shows as
        // 0100007F:042D, and 0x042D is 1069.
        const size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port) return true;
    }
    return false;
}

} // namespace

// mkdtemp replaces the X's in place, so the pattern must be a writable array. An empty result
// means the directory could not be made.
std::string make_served_directory() {
    char pattern[] = "/tmp/kvt-tftp-XXXXXX";
    if (!::mkdtemp(pattern)) return {};
    // The serving copy gives up root: the directory must be open to others, and writeable for
    // the new file a put writes beside the one it replaces.
    ::chmod(pattern, 0777);
    return pattern;
}

// The same seed gives the same bytes on each run, so a failing transfer can be repeated. Each char
// keeps the low eight bits of one generator output.
std::string random_bytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(generator());
    return bytes;
}

void write_file(const std::string& path, const std::string& contents, mode_t mode) {
    // The temporary stream is closed at the end of this statement, so the contents are written out
    // before the mode changes. The chmod is needed because the umask trims a new file's mode and
    // an existing file keeps its old one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    ::chmod(path.c_str(), mode);
}

uid_t serving_uid() {
    if (::geteuid() != 0) return ::geteuid();
    const passwd* nobody = ::getpwnam("nobody");
    // 65534 is the customary number of nobody, used when the user database has no such entry.
    return nobody ? nobody->pw_uid : 65534;
}

void give_to_serving_user(const std::string& path) {
    // Without root a chown to another user would fail, and the files the test made are its own
    // already.
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody) ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
}

// A missing or unreadable file reads as empty. Tests that poll for a log and running_copies, whose
// processes may vanish between listing and reading, rely on that.
std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool tool_present(const char* path) {
    return ::access(path, X_OK) == 0;
}

uint16_t free_udp_port() {
    return kvt::testing::port_for_a_server(SOCK_DGRAM);
}

// Starts the server as leader of a new process group and returns without waiting for it to listen;
// callers use wait_listening for that. The strings are built before the fork, so the child has
// only system calls left to make.
Server::Server(const std::string& directory, const std::string& options) : port_(free_udp_port()) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string program = program_directory() + "/tftpsv32";
    // Options "-v" and port 1069 give the single argument "-v -p1069".
    const std::string arguments = options + " -p" + std::to_string(port_);
    // Parent and child both call setpgid: whichever runs first creates the group, so it exists
    // before the exec and before the parent can signal it.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // Relative names, such as a log file's, then resolve in the served directory. _exit leaves
        // without running the test program's exit handlers or flushing its copied buffers a second
        // time.
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        // The program takes its whole command line as one text, as WinMain does.
        ::execl(program.c_str(), program.c_str(), arguments.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The leader's pid is also the group's number. A failed fork leaves -1 here, and the
    // destructor then does nothing.
    group_ = pid;
}

// Same start as above, except that each word becomes its own argv entry, so a word with spaces in
// it stays whole.
Server::Server(const std::string& directory, const ShellWords& after_port)
    : port_(free_udp_port()) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> words = {program_directory() + "/tftpsv32", "-p",
                                      std::to_string(port_)};
    words.insert(words.end(), after_port.words.begin(), after_port.words.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside words, so words must not be changed between here
    // and the execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    group_ = pid;
}

Server::~Server() {
    // A negative pid addresses the whole group. The check matters: with group_ at -1, -group_
    // would be 1, the pid of init.
    if (group_ > 0) {
        // Every copy the server handed its port to is in the group; none outlives the test.
        ::kill(-group_, SIGTERM);
        ::waitpid(group_, nullptr, 0);
        // Gives the remaining copies a moment to end by themselves after SIGTERM before SIGKILL
        // takes the rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(-group_, SIGKILL);
        // The copies that came to this process as their reaper are collected too.
        while (::waitpid(-group_, nullptr, WNOHANG) > 0) {
        }
    }
}

// Never blocks: WNOHANG gives 0 while the remaining copies still run and -1 when there are none,
// and both end the loop. Reaping consumes the status, so a death is reported by one call only, for
// example "copy 4711 by signal 9; ". Copies that exited normally are reaped silently.
std::string Server::copies_ended_by_signal() {
    std::string signals;
    int status = 0;
    for (pid_t pid; (pid = ::waitpid(-group_, &status, WNOHANG)) > 0;)
        if (WIFSIGNALED(status))
            signals += "copy " + std::to_string(pid) + " by signal " +
                       std::to_string(WTERMSIG(status)) + "; ";
    return signals;
}

// Counts by process group in /proc, so copies started by other copies are included, and so is the
// one listening. Zombies are left out: they have ended and only wait to be reaped.
int Server::running_copies() const {
    int running = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // After the command's closing parenthesis: state, parent, process group.
        const std::string stat = file_contents(entry.path().string() + "/stat");
        // The command name may itself hold spaces or parentheses, so the search is for the last
        // one: "42 (a) b) S 1 42" leaves "S 1 42".
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0, group = 0;
        if (fields >> state >> parent >> group && group == group_ && state != "Z") ++running;
    }
    return running;
}

// The count is checked before the deadline, so even a zero limit looks once. Tests pass 1 to wait
// until only the listening copy is left.
bool Server::wait_running_copies(int count, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (running_copies() <= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Server::wait_listening(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (udp_port_bound(port_)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The command is wrapped in single quotes and so must not contain any. timeout ends it after the
// limit with status 124, and sends SIGKILL two seconds later if it is still there. A shell that
// did not exit normally gives -1.
int run_command(const std::string& command, int limit_seconds) {
    const std::string line = "timeout -k 2 " + std::to_string(limit_seconds) + " sh -c '" +
                             command + "' >/dev/null 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding here fixes the client's port for its whole life; that port is its transfer identifier
// towards the server.
ScriptedClient::ScriptedClient() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address = loopback(0);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

ScriptedClient::~ScriptedClient() {
    ::close(fd_);
}

// An empty packet is still sent, as a datagram of length zero.
void ScriptedClient::send_to(uint16_t port, const Bytes& packet) {
    sockaddr_in address = loopback(port);
    ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
}

// Nothing is returned on a timeout or an error, which differs from an empty datagram, returned as
// an empty packet. Only a received datagram changes last_port_, so send_back still works after a
// timeout.
std::optional<Bytes> ScriptedClient::receive(std::chrono::milliseconds limit) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, int(limit.count())) <= 0) return std::nullopt;
    // Ample for a full DATA packet of 516 bytes; a longer datagram would be cut to this size.
    Bytes packet(1024);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got = ::recvfrom(fd_, packet.data(), packet.size(), 0,
                             reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return std::nullopt;
    packet.resize(size_t(got));
    last_port_ = ntohs(from.sin_port);
    return packet;
}

DroppingRelay::DroppingRelay(uint16_t server_port, uint16_t dropped_block)
    : client_side_(::socket(AF_INET, SOCK_DGRAM, 0)),
      server_side_(::socket(AF_INET, SOCK_DGRAM, 0)), server_port_(server_port),
      dropped_block_(dropped_block) {
    sockaddr_in address = loopback(0);
    ::bind(client_side_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::bind(server_side_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The kernel chose the port at bind, so it has to be read back before a client can be pointed
    // at it.
    socklen_t length = sizeof address;
    ::getsockname(client_side_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the sockets and ports that run() reads are set.
    thread_ = std::thread([this] { run(); });
}

DroppingRelay::~DroppingRelay() {
    stop_ = true;
    // The join comes before the closes so that run() never polls a closed descriptor; its 50 ms
    // poll keeps the wait short.
    thread_.join();
    ::close(client_side_);
    ::close(server_side_);
}

// Forwards datagrams both ways for a single client, between the socket the client knows and the
// one the server sees as its client.
void DroppingRelay::run() {
    sockaddr_in client{};
    sockaddr_in server = loopback(server_port_); // the listening port until the server answers
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint8_t packet[2048];
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd sides[2] = {{client_side_, POLLIN, 0}, {server_side_, POLLIN, 0}};
        if (::poll(sides, 2, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (sides[0].revents & POLLIN) {
            ssize_t got = ::recvfrom(client_side_, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) continue;
            // Answers go to whoever sent last on this side.
            client = from;
            ::sendto(server_side_, packet, size_t(got), 0, reinterpret_cast<sockaddr*>(&server),
                     sizeof server);
        }
        if (sides[1].revents & POLLIN) {
            length = sizeof from;
            ssize_t got = ::recvfrom(server_side_, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 4) continue;
            server = from; // the server's transfer identifier from now on
            Bytes bytes(packet, packet + got);
            if (opcode_of(bytes) == 3 && number_of(bytes) == dropped_block_) {
                // Counted before the drop, so the lost packet is included. With block 2 dropped,
                // the first DATA 2 makes this 1 and goes no further; the retransmitted one makes
                // it 2 and is passed on.
                ++seen_;
                if (!dropped) {
                    dropped = true;
                    continue;
                }
            }
            ::sendto(client_side_, packet, size_t(got), 0, reinterpret_cast<sockaddr*>(&client),
                     sizeof client);
        }
    }
}

// One loop drives the transfer: silence resends the last packet, the first DATA 1 fixes the
// server's port, and each expected block is stored and acknowledged.
RetryingGet retrying_get(uint16_t port, const std::string& name, int requests,
                         std::chrono::seconds give_up) {
    ScriptedClient peer;
    const auto deadline = std::chrono::steady_clock::now() + give_up;
    const Bytes asked = request(1, name);
    Bytes last_sent = asked;
    uint16_t transfer_port = 0; // the server's transfer identifier, once DATA 1 came
    uint16_t expected = 1;
    RetryingGet got;
    auto failed = [&](const std::string& why) {
        // The bytes received so far stay in the result beside the reason.
        got.failure = why + " (" + std::to_string(got.bytes.size()) + " bytes in)";
        return got;
    };
    auto error_of = [](const Bytes& packet) {
        // c_str() ends the text at the packet's own NUL, which would otherwise land in the
        // message.
        return "ERROR " + std::to_string(number_of(packet)) + " \"" + payload_of(packet).c_str() +
               "\"";
    };
    peer.send_to(port, asked);
    int requested = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        auto packet = peer.receive(std::chrono::seconds(1));
        if (!packet) {
            // Counts requests already sent. With requests at 2, the first silence compares 1 and
            // sends again; the second compares 2 and fails.
            if (transfer_port == 0 && requested++ == requests)
                return failed("no DATA 1 after " + std::to_string(requests) + " requests");
            peer.send_to(transfer_port ? transfer_port : port, last_sent);
            continue;
        }
        const uint16_t from = peer.last_port();
        if (transfer_port == 0 && opcode_of(*packet) == 3 && number_of(*packet) == 1)
            transfer_port = from;
        // Until DATA 1 has come transfer_port is 0, so other packets land here too: an ERROR then
        // means refusal. Once a transfer runs, a stranger's ERROR is ignored and its DATA is told
        // off without disturbing the transfer.
        if (from != transfer_port) {
            if (opcode_of(*packet) == 3)
                peer.send_to(from, error_packet(5, "Unknown transfer ID."));
            else if (opcode_of(*packet) == 5 && transfer_port == 0)
                return failed("refused with " + error_of(*packet));
            continue;
        }
        if (opcode_of(*packet) == 5) return failed("ended by " + error_of(*packet));
        if (opcode_of(*packet) != 3) continue;
        if (number_of(*packet) == expected) {
            got.bytes += payload_of(*packet);
            // expected is 16 bits wide and goes from 65535 to 0, following the block number's wrap
            // in large files.
            last_sent = ack(expected++);
            peer.send_to(from, last_sent);
            // A full block is 4 + 512 = 516 bytes and anything shorter is the last. A file of 1024
            // bytes therefore ends with a DATA 3 of 4 bytes.
            if (packet->size() < 516) return got;
        } else {
            peer.send_to(from, last_sent); // a block again: its ACK was lost
        }
    }
    return failed("gave up");
}

namespace {
// Network byte order, high byte first: 1069 becomes 4, 45.
void put16(Bytes& packet, uint16_t value) {
    packet.push_back(uint8_t(value >> 8));
    packet.push_back(uint8_t(value));
}
} // namespace

// Nothing is checked, so tests can also build bad requests, such as one with an empty name.
// Options can be appended after the final NUL.
Bytes request(uint16_t opcode, const std::string& name, const std::string& mode) {
    Bytes packet;
    put16(packet, opcode);
    packet.insert(packet.end(), name.begin(), name.end());
    packet.push_back(0);
    packet.insert(packet.end(), mode.begin(), mode.end());
    packet.push_back(0);
    return packet;
}

Bytes ack(uint16_t block) {
    Bytes packet;
    put16(packet, 4);
    put16(packet, block);
    return packet;
}

Bytes data(uint16_t block, const std::string& bytes) {
    Bytes packet;
    put16(packet, 3);
    put16(packet, block);
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    return packet;
}

// The closing NUL is part of the packet, and payload_of returns it with the text.
Bytes error_packet(uint16_t code, const std::string& text) {
    Bytes packet;
    put16(packet, 5);
    put16(packet, code);
    packet.insert(packet.end(), text.begin(), text.end());
    packet.push_back(0);
    return packet;
}

// 0, which is no TFTP opcode, stands for a packet too short to have one.
uint16_t opcode_of(const Bytes& packet) {
    return packet.size() < 2 ? 0 : uint16_t(packet[0] << 8 | packet[1]);
}

// The block number of DATA and ACK or the code of ERROR. A short packet also gives 0, the number
// of a write's first ACK, so check the opcode where the two must be told apart.
uint16_t number_of(const Bytes& packet) {
    return packet.size() < 4 ? 0 : uint16_t(packet[2] << 8 | packet[3]);
}

std::string payload_of(const Bytes& packet) {
    return packet.size() < 4 ? std::string() : std::string(packet.begin() + 4, packet.end());
}

} // namespace tftp_test
