// The TFTP server end to end: Debian's tftp-hpa and atftp clients get and put files of the
// sizes that matter, checked byte for byte; a scripted client checks the packets of the
// protocol's corner cases and the refusals that keep requests inside the served directory.
#include "tftp_peer.h"

#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/testing.h"

using namespace tftp_test;
using namespace std::chrono_literals;

namespace {

constexpr const char* tftp_hpa = "/usr/bin/tftp";
constexpr const char* atftp = "/usr/bin/atftp";

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string error_text(const std::string& text) {
    return text + std::string(1, '\0');
}

class TftpServer : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = make_served_directory();
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override {
        if (server_) {
            // The copies that served have ended by now (or soon): none of them by a signal.
            server_->wait_running_copies(1, 10s);
            EXPECT_EQ(server_->copies_ended_by_signal(), "");
        }
        server_.reset();
        std::filesystem::remove_all(directory_);
    }
    void start(const std::string& options = "") {
        server_ = std::make_unique<Server>(directory_, options);
        ASSERT_TRUE(server_->wait_listening());
    }
    void allow_overwrite() {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nAllowOverwrite=1\n");
    }
    std::string served(const std::string& name) const { return directory_ + "/" + name; }
    // Where -v logs without -l: the fresh root's first configuration directory.
    static std::string default_log() {
        return kvt::testing::root_dir() + "/c/KVT/CONFIG/XSYSLOG.DAT";
    }
    std::string local(const std::string& name) const {
        return directory_ + "/../" + local_name(name);
    }
    std::string local_name(const std::string& name) const {
        return std::filesystem::path(directory_).filename().string() + "-" + name;
    }
    // Runs a client command once the next copy listens; its exit status.
    int client(const std::string& command) {
        EXPECT_TRUE(server_->wait_listening());
        return run_command(command);
    }
    std::string hpa(const std::string& mode, const std::string& verb, const std::string& remote,
                    const std::string& local_path) const {
        return std::string(tftp_hpa) + " 127.0.0.1 " + std::to_string(server_->port()) + " -m " +
               mode + " -c " + verb + " " +
               (verb == "get" ? remote + " " + local_path : local_path + " " + remote);
    }
    // `count` gets of "crowd" by tftp-hpa at once; each must exit 0 with `bytes`.
    void crowd_of_gets(const std::string& bytes, size_t count) {
        std::vector<std::thread> clients;
        std::vector<int> status(count, -1);
        for (size_t i = 0; i < status.size(); ++i)
            clients.emplace_back([&, i] {
                status[i] =
                    run_command(hpa("binary", "get", "crowd", local("crowd" + std::to_string(i))));
            });
        for (std::thread& t : clients) t.join();
        for (size_t i = 0; i < status.size(); ++i) {
            SCOPED_TRACE("client " + std::to_string(i));
            const std::string got = local("crowd" + std::to_string(i));
            EXPECT_EQ(status[i], 0);
            EXPECT_TRUE(file_contents(got) == bytes) << file_contents(got).size() << " bytes";
            std::filesystem::remove(got);
        }
    }
    std::string at(const std::string& verb, const std::string& remote,
                   const std::string& local_path) const {
        return std::string(atftp) + (verb == "get" ? " -g" : " -p") + " -r " + remote + " -l " +
               local_path + " 127.0.0.1 " + std::to_string(server_->port());
    }
    // The packet a request gets back, from the copy that serves it.
    Bytes first_answer(ScriptedClient& peer, const Bytes& packet) {
        EXPECT_TRUE(server_->wait_listening());
        peer.send_to(server_->port(), packet);
        auto answer = peer.receive(5s);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(Bytes{});
    }

    std::string directory_;
    std::unique_ptr<Server> server_;
};

// A small disk of the test's own: a tmpfs mounted over the directory in a mount namespace that
// only the test's process (and the server it starts) sees.
class SmallDisk {
  public:
    SmallDisk(const std::string& directory, const char* size) : directory_(directory) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why_not_ = std::string("no mount namespace: ") + std::strerror(errno);
        else if (::mount("tmpfs", directory.c_str(), "tmpfs", 0,
                         (std::string("mode=0777,size=") + size).c_str()) != 0)
            why_not_ = std::string("no tmpfs: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (why_not_.empty()) ::umount2(directory_.c_str(), MNT_DETACH);
    }
    const std::string& why_not() const { return why_not_; }

  private:
    std::string directory_;
    std::string why_not_;
};

std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

uintmax_t largest_file_in(const std::string& directory) {
    uintmax_t largest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        largest = std::max(largest, entry.file_size(error));
    return largest;
}

// How many IPv4 UDP sockets are bound to the port, from the kernel's socket table.
int sockets_bound_to(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    int bound = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        if (!(fields >> slot >> local)) continue;
        const size_t colon = local.find(':');
        if (colon != std::string::npos &&
            std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
            ++bound;
    }
    return bound;
}

bool clients_present() {
    return tool_present(tftp_hpa) && tool_present(atftp);
}

#define REQUIRE_CLIENTS()                                                                          \
    if (!clients_present()) GTEST_SKIP() << "tftp-hpa or atftp is not installed"

// Sizes on both sides of the 512-byte block, an empty file and exact multiples (which end
// with an empty DATA packet), through both clients.
TEST_F(TftpServer, ClientsGetAndPutEverySizeByteForByte) {
    REQUIRE_CLIENTS();
    allow_overwrite();
    start();
    const size_t sizes[] = {0, 1, 511, 512, 513, 1024, 5 * 512 + 7};
    unsigned seed = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string bytes = random_bytes(size, seed++);
        const std::string name = "f" + std::to_string(size);
        write_file(served(name), bytes);
        ASSERT_EQ(client(hpa("binary", "get", name, local("hpa"))), 0);
        EXPECT_EQ(file_contents(local("hpa")), bytes);
        ASSERT_EQ(client(at("get", name, local("at"))), 0);
        EXPECT_EQ(file_contents(local("at")), bytes);

        // A put replaces an existing longer file, which then ends where the data ends.
        const std::string put_bytes = random_bytes(size, seed++);
        write_file(local("put"), put_bytes);
        write_file(served(name), std::string(2000, 'x'), 0666);
        ASSERT_EQ(client(hpa("binary", "put", name, local("put"))), 0);
        EXPECT_EQ(file_contents(served(name)), put_bytes);
        write_file(served(name), std::string(3000, 'y'), 0666);
        ASSERT_EQ(client(at("put", name, local("put"))), 0);
        EXPECT_EQ(file_contents(served(name)), put_bytes);
    }
    for (const char* name : {"hpa", "at", "put"}) std::filesystem::remove(local(name));
}

// The mode changes nothing on the server: a netascii get of a text with LF line ends arrives
// as it is stored (the client turns only CR LF back into LF), and "/" separates directories.
TEST_F(TftpServer, NetasciiAndSubdirectories) {
    REQUIRE_CLIENTS();
    start();
    std::filesystem::create_directory(served("docs"));
    ::chmod(served("docs").c_str(), 0755);
    const std::string text = "first line\nsecond line\n\nlast\n";
    write_file(served("docs/notes.txt"), text);
    ASSERT_EQ(client(hpa("netascii", "get", "docs/notes.txt", local("notes"))), 0);
    EXPECT_EQ(file_contents(local("notes")), text);
    std::filesystem::remove(local("notes"));
}

// More than 65535 blocks: the block number wraps and both clients follow it.
TEST_F(TftpServer, FiftyMegabytesBothWays) {
    REQUIRE_CLIENTS();
    allow_overwrite();
    start();
    const std::string bytes = random_bytes(50u << 20, 7);
    write_file(served("big"), bytes);
    ASSERT_EQ(client(hpa("binary", "get", "big", local("big"))), 0);
    EXPECT_TRUE(file_contents(local("big")) == bytes);
    write_file(served("big"), "", 0666);
    ASSERT_EQ(client(at("put", "big", local("big"))), 0);
    EXPECT_TRUE(file_contents(served("big")) == bytes);
    std::filesystem::remove(local("big"));
}

// A second server started on the port the first listens on does not listen beside it: it
// says why (in its log, and in a message box) and binds nothing; the first goes on serving.
TEST_F(TftpServer, ASecondServerOnAPortInUseIsRefused) {
    write_file(served("one"), "first");
    start();
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tftpsv32";
    // One argument, as Server passes it: the platform quotes it whole, so the port comes last.
    const std::string arguments = "-l second.log -p" + std::to_string(server_->port());
    const pid_t second = ::fork();
    if (second == 0) {
        if (::chdir(directory_.c_str()) != 0) ::_exit(127);
        ::execl(program.c_str(), program.c_str(), arguments.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string log;
    EXPECT_TRUE(poll_until([&] {
        log = file_contents(served("second.log"));
        return !log.empty();
    })) << "the second server said nothing";
    EXPECT_EQ(log, "Unable to bind socket! Port " + std::to_string(server_->port()) +
                       " is in use: another server listens on it.\r\n");
    EXPECT_EQ(sockets_bound_to(server_->port()), 1);
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    ScriptedClient reader;
    Bytes answer = first_answer(reader, request(1, "one"));
    EXPECT_EQ(payload_of(answer), "first");
    reader.send_back(ack(1));
}

// A crowd: requests that arrive while a copy takes one wait on the listening socket for the
// next copy. Sixteen gets by tftp-hpa at once all arrive whole.
TEST_F(TftpServer, SixteenConcurrentGetsArriveWhole) {
    REQUIRE_CLIENTS();
    const std::string bytes = random_bytes(1u << 20, 51);
    write_file(served("crowd"), bytes);
    start();
    crowd_of_gets(bytes, 16);
}

// Sixty-four gets of 5 MB at once by a client that retries every second all arrive whole.
TEST_F(TftpServer, SixtyFourRetryingGetsArriveWhole) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nMaxSessions=64\n");
    const std::string bytes = random_bytes(5u << 20, 52);
    write_file(served("crowd"), bytes);
    start();
    std::vector<RetryingGet> got(64);
    std::vector<std::thread> clients;
    for (auto& result : got)
        clients.emplace_back([&] { result = retrying_get(server_->port(), "crowd"); });
    for (std::thread& t : clients) t.join();
    int whole = 0;
    for (const auto& result : got) {
        EXPECT_EQ(result.failure, "");
        whole += result.failure.empty() && result.bytes == bytes;
    }
    EXPECT_EQ(whole, 64);
}

// The slots and client claims of a crowd's copies leave nothing behind once the copies end:
// the temporary directory holds no file of the server's (started as root, the copies serve as
// nobody, who may not touch it).
TEST_F(TftpServer, ACrowdLeavesNothingInTheTemporaryDirectory) {
    REQUIRE_CLIENTS();
    const std::string bytes = random_bytes(40000, 53);
    write_file(served("crowd"), bytes);
    start();
    crowd_of_gets(bytes, 8);
    ASSERT_TRUE(server_->wait_running_copies(1));
    const std::string temporary = kvt::testing::root_dir() + "/c/TEMP";
    std::set<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{});
}

// A DATA packet lost on the way is sent again, and the file still arrives whole.
TEST_F(TftpServer, LostPacketIsRetransmitted) {
    REQUIRE_CLIENTS();
    const std::string bytes = random_bytes(4000, 3);
    write_file(served("lossy"), bytes);
    start();
    DroppingRelay relay(server_->port(), 2);
    ASSERT_EQ(client(std::string(tftp_hpa) + " 127.0.0.1 " + std::to_string(relay.port()) +
                     " -m binary -c get lossy " + local("lossy")),
              0);
    EXPECT_EQ(file_contents(local("lossy")), bytes);
    EXPECT_GE(relay.times_block_seen(), 2);
    std::filesystem::remove(local("lossy"));
}

// Names that lead out of the served directory are refused with the RFC's error packet; links
// that stay inside it work.
TEST_F(TftpServer, RequestsStayInsideTheServedDirectory) {
    const std::string outside = directory_ + "-outside";
    write_file(outside, "secret");
    std::filesystem::create_directory(served("sub"));
    ::chmod(served("sub").c_str(), 0755);
    write_file(served("inside"), "public");
    std::filesystem::create_symlink(outside, served("link_out"));
    std::filesystem::create_symlink("../" + std::filesystem::path(outside).filename().string(),
                                    served("sub/relative_out"));
    std::filesystem::create_symlink("../inside", served("sub/link_in"));
    start();
    const std::string outside_name = std::filesystem::path(outside).filename().string();
    const std::string refused[] = {
        outside,                        // absolute
        "../" + outside_name,           // climbing
        "sub/../../" + outside_name,    // climbing from below
        "sub\\..\\..\\" + outside_name, // with DOS separators
        "C:\\etc\\passwd",              // a drive
        "link_out",                     // a link to an absolute path outside
        "sub/relative_out",             // a relative link leading out
        "sub",                          // a directory
        "missing",                      // nothing there
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        ScriptedClient peer;
        Bytes answer = first_answer(peer, request(1, name));
        EXPECT_EQ(opcode_of(answer), 5);
        EXPECT_EQ(number_of(answer), 2);
        EXPECT_EQ(payload_of(answer), error_text("Access violation."));
    }
    ScriptedClient peer;
    Bytes answer = first_answer(peer, request(1, "sub/link_in"));
    EXPECT_EQ(opcode_of(answer), 3);
    EXPECT_EQ(payload_of(answer), "public");
    peer.send_back(ack(1));
    std::filesystem::remove(outside);
}

// Writes: never a new file, and an existing one only when the settings allow replacing it.
TEST_F(TftpServer, WritesNeedAnExistingFileAndPermission) {
    write_file(served("kept"), "original", 0666);
    start();
    ScriptedClient peer;
    Bytes answer = first_answer(peer, request(2, "kept"));
    EXPECT_EQ(opcode_of(answer), 5);
    EXPECT_EQ(number_of(answer), 6);
    EXPECT_EQ(payload_of(answer), error_text("File already exists."));
    EXPECT_EQ(file_contents(served("kept")), "original");

    ScriptedClient other;
    answer = first_answer(other, request(2, "new_file"));
    EXPECT_EQ(number_of(answer), 2);
    EXPECT_FALSE(std::filesystem::exists(served("new_file")));
}

// Running as root, a copy serves its transfer as an ordinary user: a file only root may
// read is refused.
TEST_F(TftpServer, ServesWithoutRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
    write_file(served("root_only"), "private", 0600);
    write_file(served("anyone"), "open", 0644);
    start();
    ScriptedClient peer;
    Bytes answer = first_answer(peer, request(1, "root_only"));
    EXPECT_EQ(opcode_of(answer), 5);
    EXPECT_EQ(number_of(answer), 2);
    ScriptedClient reader;
    answer = first_answer(reader, request(1, "anyone"));
    EXPECT_EQ(payload_of(answer), "open");
    reader.send_back(ack(1));
}

// Started as root, a copy serves as [TFTP Server] User, never as root: with User=root, or a
// user this system does not have, every request is refused with ERROR 2 from the listening
// port, the log says why, and no copy is started for it.
TEST_F(TftpServer, AServingUserThatCannotBeHadIsToldInTheLog) {
    if (::geteuid() != 0) GTEST_SKIP() << "the setting applies only to a server started as root";
    write_file(served("anyone"), "open", 0644);
    const struct Case {
        const char* user;
        const char* why;
    } cases[] = {
        {"root", "[TFTP Server] User=root is root, and no transfer is served as root: every "
                 "request is refused."},
        {"kvt-no-such-user", "[TFTP Server] User=kvt-no-such-user is no user of this system: "
                             "every request is refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      std::string("[TFTP Server]\nUser=") + c.user + "\n");
        std::filesystem::remove(served("refusals.log"));
        start("-l refusals.log");
        ScriptedClient peer;
        Bytes answer = first_answer(peer, request(1, "anyone"));
        EXPECT_EQ(peer.last_port(), server_->port());
        EXPECT_EQ(opcode_of(answer), 5);
        EXPECT_EQ(number_of(answer), 2);
        EXPECT_EQ(payload_of(answer), error_text("Access violation."));
        EXPECT_EQ(server_->running_copies(), 1);
        std::string log;
        EXPECT_TRUE(poll_until([&] {
            log = file_contents(served("refusals.log"));
            return log.find(std::string(c.why) + "\r\n") != std::string::npos;
        })) << log;
        server_.reset();
    }
}

// The packets of a read and a write, byte by byte, with the corner cases of each.
TEST_F(TftpServer, ReadAndWritePacketSequences) {
    write_file(served("k1024"), std::string(1024, 'r'));
    write_file(served("target"), std::string(2000, 'o'), 0666);
    allow_overwrite();
    start();

    // 1024 bytes: DATA 1 and 2 full, then an empty DATA 3; a duplicate ACK brings the block
    // again, and a stranger is told it has the wrong transfer identifier.
    ScriptedClient reader;
    Bytes packet = first_answer(reader, request(1, "k1024", "netascii"));
    EXPECT_EQ(opcode_of(packet), 3);
    EXPECT_EQ(number_of(packet), 1);
    EXPECT_EQ(payload_of(packet).size(), 512u);
    ScriptedClient stranger;
    stranger.send_to(reader.last_port(), ack(1));
    auto told = stranger.receive();
    ASSERT_TRUE(told);
    EXPECT_EQ(number_of(*told), 5);
    EXPECT_EQ(payload_of(*told), error_text("Unknown transfer ID."));
    reader.send_back(ack(1));
    packet = reader.receive().value_or(Bytes{});
    EXPECT_EQ(number_of(packet), 2);
    reader.send_back(ack(1));
    packet = reader.receive().value_or(Bytes{});
    EXPECT_EQ(number_of(packet), 2) << "a stale ACK brings the current block again";
    reader.send_back(ack(2));
    packet = reader.receive().value_or(Bytes{});
    EXPECT_EQ(number_of(packet), 3);
    EXPECT_EQ(packet.size(), 4u);
    reader.send_back(ack(3));
    EXPECT_FALSE(reader.receive(500ms)) << "the transfer is over";

    // A write of 600 bytes onto 2000: a duplicate DATA is acknowledged again and not written
    // twice; the file ends where the data ends.
    ScriptedClient writer;
    packet = first_answer(writer, request(2, "target"));
    EXPECT_EQ(opcode_of(packet), 4);
    EXPECT_EQ(number_of(packet), 0);
    const std::string first(512, 'a'), second(88, 'b');
    writer.send_back(data(1, first));
    EXPECT_EQ(number_of(writer.receive().value_or(Bytes{})), 1);
    writer.send_back(data(1, first));
    EXPECT_EQ(number_of(writer.receive().value_or(Bytes{})), 1);
    writer.send_back(data(2, second));
    EXPECT_EQ(number_of(writer.receive().value_or(Bytes{})), 2);
    EXPECT_FALSE(writer.receive(500ms));
    EXPECT_EQ(file_contents(served("target")), first + second);
}

// The last ACK of a write says the file is stored: read at once, it already ends where the data
// ends, with nothing left of the longer file it replaced. A client may read the file (or end)
// the moment it has that ACK, so each write here reads without waiting.
TEST_F(TftpServer, LastAckComesOnceTheFileIsCut) {
    allow_overwrite();
    start();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write_file(served("target"), std::string(2000, 'o'), 0666);
        ScriptedClient writer;
        ASSERT_EQ(number_of(first_answer(writer, request(2, "target"))), 0);
        const std::string bytes(100 + round, char('a' + round));
        writer.send_back(data(1, bytes));
        const auto last = writer.receive(10s);
        ASSERT_TRUE(last);
        EXPECT_EQ(opcode_of(*last), 4);
        EXPECT_EQ(file_contents(served("target")), bytes);
    }
}

// A put that fills the disk (100 KB replaced on a 2 MB tmpfs) is told "Disk full", and the old
// file stays as it was with nothing left beside it.
TEST_F(TftpServer, PutThatFillsTheDiskKeepsTheOldFile) {
    SmallDisk disk(directory_, "2m");
    if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
    const std::string old_bytes = random_bytes(100 * 1024, 41);
    write_file(served("target"), old_bytes, 0666);
    give_to_serving_user(served("target"));
    allow_overwrite();
    start();
    ScriptedClient writer;
    ASSERT_EQ(number_of(first_answer(writer, request(2, "target"))), 0);
    const std::string block(512, 'n');
    std::optional<Bytes> answer;
    for (uint16_t number = 1; number < 8000; ++number) {
        writer.send_back(data(number, block));
        answer = writer.receive();
        if (!answer || opcode_of(*answer) != 4) break;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(opcode_of(*answer), 5);
    EXPECT_EQ(number_of(*answer), 3);
    EXPECT_EQ(payload_of(*answer), error_text("Disk full or allocation exceeded."));
    ASSERT_TRUE(server_->wait_running_copies(1));
    EXPECT_TRUE(file_contents(served("target")) == old_bytes);
    EXPECT_EQ(names_in(directory_), std::set<std::string>{"target"});
}

// The classic set-up: a file the serving user may write in a directory it may not (root's,
// 0755, when the server runs as root and serves as nobody; the test's own, 0555, otherwise).
// No file can be made beside it, so a put writes the file itself, which ends where the data
// ends: shorter and longer than the old file, empty, and through the block number's wrap.
TEST_F(TftpServer, PutIntoADirectoryTheServingUserMayNotWriteGoesInPlace) {
    REQUIRE_CLIENTS();
    allow_overwrite();
    ::chmod(directory_.c_str(), ::geteuid() == 0 ? 0755 : 0555);
    start("-v");
    const struct Case {
        size_t old_size;
        size_t new_size;
    } cases[] = {{2000, 100}, {700, 3000}, {600, 0}, {10, (65536u + 10) * 512 + 77}};
    unsigned seed = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_size) + " bytes replaced by " +
                     std::to_string(c.new_size));
        write_file(served("target"), random_bytes(c.old_size, seed++), 0666);
        struct stat before {};
        ::stat(served("target").c_str(), &before);
        const std::string bytes = random_bytes(c.new_size, seed++);
        write_file(local("put"), bytes);
        ASSERT_EQ(client(hpa("binary", "put", "target", local("put"))), 0);
        EXPECT_TRUE(file_contents(served("target")) == bytes)
            << file_contents(served("target")).size() << " bytes stored";
        struct stat after {};
        ::stat(served("target").c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
        ASSERT_TRUE(server_->wait_running_copies(1));
        EXPECT_EQ(names_in(directory_), std::set<std::string>{"target"});
    }
    EXPECT_NE(file_contents(default_log())
                  .find("No file can be made beside target: it is written in place\r\n"),
              std::string::npos);
    ::chmod(directory_.c_str(), 0777);
    std::filesystem::remove(local("put"));
}

// Debian's client killed half way through a put: the old file is untouched while the transfer
// runs and after the server gives up on the client, and nothing is left beside it.
TEST_F(TftpServer, PutWhoseClientIsKilledKeepsTheOldFile) {
    REQUIRE_CLIENTS();
    const std::string old_bytes = random_bytes(100 * 1024, 42);
    write_file(served("target"), old_bytes, 0666);
    give_to_serving_user(served("target"));
    write_file(local("new"), random_bytes(50u << 20, 43));
    allow_overwrite();
    start();
    const std::string port = std::to_string(server_->port());
    const std::string new_file = local("new");
    const pid_t client = ::fork();
    if (client == 0) {
        ::execl(tftp_hpa, tftp_hpa, "127.0.0.1", port.c_str(), "-m", "binary", "-c", "put",
                new_file.c_str(), "target", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (largest_file_in(directory_) < (1u << 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    EXPECT_TRUE(file_contents(served("target")) == old_bytes) << "changed during the put";
    // The serving copy sends its last ACK five more times before it gives up.
    EXPECT_TRUE(server_->wait_running_copies(1, 60s));
    EXPECT_TRUE(file_contents(served("target")) == old_bytes) << "changed after the put";
    EXPECT_EQ(names_in(directory_), std::set<std::string>{"target"});
    std::filesystem::remove(local("new"));
}

// The process that has the file open, from the kernel's descriptor tables; -1 when none has.
pid_t holder_of(const std::string& path) {
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable))
            if (std::filesystem::read_symlink(fd.path(), unreadable) == path)
                return pid_t(std::stol(pid));
    }
    return -1;
}

// The put temporaries beside a file of the directory.
std::set<std::string> temporaries_in(const std::string& directory) {
    std::set<std::string> found;
    for (const std::string& name : names_in(directory))
        if (name.find(".put-") != std::string::npos) found.insert(name);
    return found;
}

// A serving copy killed with SIGKILL part way through a put leaves its temporary beside the
// file; the next put of that name, or the next start of the server, removes it, and a put
// under way at the time keeps its own.
TEST_F(TftpServer, ATemporaryOfAKilledServingCopyIsRemovedByTheNextPutOrStart) {
    REQUIRE_CLIENTS();
    allow_overwrite();
    write_file(local("new"), random_bytes(30u << 20, 44));
    write_file(local("small"), random_bytes(3000, 45));
    for (const bool by_start : {false, true}) {
        SCOPED_TRACE(by_start ? "next start" : "next put");
        write_file(served("target"), "old", 0666);
        give_to_serving_user(served("target"));
        start();
        const std::string port = std::to_string(server_->port());
        const std::string new_file = local("new");
        const pid_t putter = ::fork();
        if (putter == 0) {
            ::execl(tftp_hpa, tftp_hpa, "127.0.0.1", port.c_str(), "-m", "binary", "-c", "put",
                    new_file.c_str(), "target", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string temporary;
        EXPECT_TRUE(poll_until([&] {
            for (const std::string& name : temporaries_in(directory_))
                if (largest_file_in(directory_) >= (1u << 20)) temporary = name;
            return !temporary.empty();
        })) << "the put never got going";
        const pid_t serving = temporary.empty() ? -1 : holder_of(served(temporary));
        EXPECT_GT(serving, 0) << "no copy holds " << temporary;
        if (serving > 0) ::kill(serving, SIGKILL);
        ::kill(putter, SIGKILL);
        ::waitpid(putter, nullptr, 0);
        ASSERT_FALSE(temporary.empty());
        EXPECT_TRUE(poll_until([&] { return !server_->copies_ended_by_signal().empty(); }));
        EXPECT_EQ(file_contents(served("target")), "old");
        EXPECT_EQ(temporaries_in(directory_), std::set<std::string>{temporary});
        if (by_start) {
            server_.reset();
            start();
        } else {
            ASSERT_EQ(client(hpa("binary", "put", "target", local("small"))), 0);
            EXPECT_TRUE(file_contents(served("target")) == file_contents(local("small")));
        }
        ASSERT_TRUE(server_->wait_running_copies(1));
        EXPECT_EQ(names_in(directory_), std::set<std::string>{"target"});
        server_->wait_running_copies(1, 10s);
        EXPECT_EQ(server_->copies_ended_by_signal(), "");
        server_.reset();
    }
    std::filesystem::remove(local("new"));
    std::filesystem::remove(local("small"));
}

// A put keeps the replaced file's owner and mode: a file of the serving user's own is replaced
// by a new one that has them; one of another owner (root's, when the server starts as root
// and serves as nobody), which the serving user may write but not give away, is written in
// place.
TEST_F(TftpServer, APutKeepsTheReplacedFilesOwnerAndMode) {
    REQUIRE_CLIENTS();
    allow_overwrite();
    start("-v");
    const struct Case {
        const char* what;
        bool serving_users;
        mode_t mode;
    } cases[] = {{"the serving user's", true, 0640}, {"another owner's", false, 0666}};
    unsigned seed = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.serving_users && ::geteuid() != 0) continue; // every file is the test's own
        std::filesystem::remove(served("target"));
        write_file(served("target"), random_bytes(2000, seed++), c.mode);
        if (c.serving_users) give_to_serving_user(served("target"));
        struct stat before {};
        ::stat(served("target").c_str(), &before);
        const std::string bytes = random_bytes(5000, seed++);
        write_file(local("put"), bytes);
        ASSERT_EQ(client(hpa("binary", "put", "target", local("put"))), 0);
        EXPECT_TRUE(file_contents(served("target")) == bytes);
        struct stat after {};
        ::stat(served("target").c_str(), &after);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (c.serving_users) {
            EXPECT_NE(after.st_ino, before.st_ino) << "not written beside";
        }
        ASSERT_TRUE(server_->wait_running_copies(1));
        EXPECT_EQ(names_in(directory_), std::set<std::string>{"target"});
    }
    if (::geteuid() == 0) {
        EXPECT_NE(file_contents(default_log())
                      .find("A file beside target could not have its owner and mode: it is "
                            "written in place\r\n"),
                  std::string::npos);
    }
    std::filesystem::remove(local("put"));
}

// Packets out of place end the transfer with the error that names them.
TEST_F(TftpServer, MisplacedPacketsEndTheTransfer) {
    write_file(served("target"), "old", 0666);
    write_file(served("source"), "abc");
    allow_overwrite();
    start();
    struct Case {
        uint16_t opcode; // of the request
        const char* name;
        Bytes misplaced;
        const char* text;
    } cases[] = {
        {2, "target", ack(0), "Illegal TFTP operation. ACK"},
        {1, "source", data(1, "x"), "Illegal TFTP operation. DATA"},
        {1, "source", request(1, "source"), "Illegal TFTP operation. RRQ"},
        {2, "target", request(2, "target"), "Illegal TFTP operation. WRQ"},
        {1, "source", Bytes{0, 9, 0, 0}, "Illegal TFTP operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedClient peer;
        first_answer(peer, request(c.opcode, c.name));
        peer.send_back(c.misplaced);
        auto answer = peer.receive();
        ASSERT_TRUE(answer);
        EXPECT_EQ(opcode_of(*answer), 5);
        EXPECT_EQ(number_of(*answer), 4);
        EXPECT_EQ(payload_of(*answer), error_text(c.text));
    }
    // A received ERROR is answered in kind and ends the transfer.
    ScriptedClient peer;
    first_answer(peer, request(1, "source"));
    peer.send_back(error_packet(3, "full"));
    auto answer = peer.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(number_of(*answer), 3);
    EXPECT_EQ(payload_of(*answer), error_text("Disk full or allocation exceeded."));
}

// A first datagram that is no request, or longer than a packet, is answered with ERROR 4 from
// the listening port, is logged, and the same copy goes on listening: a good request is
// served afterwards.
TEST_F(TftpServer, BadFirstDatagramsAreRefusedAndTheServiceGoesOn) {
    write_file(served("good"), "served");
    start("-v");
    Bytes many_options = request(1, "good");
    for (int i = 0; i < 400; ++i) {
        const std::string option = "opt" + std::to_string(i) + std::string(1, '\0') + "1";
        many_options.insert(many_options.end(), option.begin(), option.end());
        many_options.push_back(0);
    }
    Bytes long_request = {0, 1};
    long_request.insert(long_request.end(), 1991, 'n');
    for (char c : std::string("\0octet\0", 7)) long_request.push_back(uint8_t(c));
    ASSERT_EQ(long_request.size(), 2000u);
    const struct Case {
        const char* what;
        Bytes datagram;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0}},
        {"RRQ without NULs", {0, 1, 'g', 'o', 'o', 'd'}},
        {"RRQ with an empty name", request(1, "")},
        {"2000-byte RRQ", long_request},
        {"WRQ without a mode", {0, 2, 'g', 'o', 'o', 'd', 0}},
        {"DATA", data(1, "x")},
        {"ACK", ack(0)},
        {"ERROR", error_packet(0, "")},
        {"opcode 9", {0, 9, 0, 0}},
        {"400 options after the mode", many_options},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedClient peer;
        peer.send_to(server_->port(), c.datagram);
        auto answer = peer.receive(5s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(peer.last_port(), server_->port()) << "answered from the listening socket";
        EXPECT_EQ(opcode_of(*answer), 5);
        EXPECT_EQ(number_of(*answer), 4);
        EXPECT_EQ(payload_of(*answer), error_text("Illegal TFTP operation."));
    }
    ScriptedClient reader;
    Bytes answer = first_answer(reader, request(1, "good"));
    EXPECT_EQ(opcode_of(answer), 3);
    EXPECT_EQ(payload_of(answer), "served");
    reader.send_back(ack(1));

    const std::string log = file_contents(default_log());
    EXPECT_NE(log.find("Received Packet. size = 0\r\n Remote Client Address 127.0.0.1\r\n"
                       "Send Error packet\r\nPut Error. size = 28\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Received Packet. size = 516\r\n"), std::string::npos) << "the long ones";
}

// Options after the mode that the server does not take are ignored and the file is served
// without an option acknowledgement.
TEST_F(TftpServer, UnknownOptionsAreIgnored) {
    write_file(served("plain"), "contents");
    start();
    Bytes with_options = request(1, "plain");
    for (const char* field : {"blksize", "1428", "tsize", "0", "x-unknown", "yes"}) {
        with_options.insert(with_options.end(), field, field + std::strlen(field));
        with_options.push_back(0);
    }
    ScriptedClient reader;
    Bytes answer = first_answer(reader, with_options);
    EXPECT_EQ(opcode_of(answer), 3);
    EXPECT_EQ(number_of(answer), 1);
    EXPECT_EQ(payload_of(answer), "contents");
    reader.send_back(ack(1));
}

// With as many copies serving as [TFTP Server] MaxSessions allows, the next request is turned
// away at once with ERROR 0 "server busy"; once a copy has ended, requests are served again.
TEST_F(TftpServer, CopiesBeyondTheBoundAreTurnedAway) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nMaxSessions=2\n");
    write_file(served("two_blocks"), std::string(700, 't'));
    start();
    ScriptedClient first, second;
    ASSERT_EQ(opcode_of(first_answer(first, request(1, "two_blocks"))), 3);
    ASSERT_EQ(opcode_of(first_answer(second, request(1, "two_blocks"))), 3);

    ScriptedClient turned_away;
    Bytes answer = first_answer(turned_away, request(1, "two_blocks"));
    EXPECT_EQ(turned_away.last_port(), server_->port());
    EXPECT_EQ(opcode_of(answer), 5);
    EXPECT_EQ(number_of(answer), 0);
    EXPECT_EQ(payload_of(answer), error_text("server busy"));

    // The first transfer ends; its copy's slot is free again.
    first.send_back(ack(1));
    EXPECT_EQ(number_of(first.receive().value_or(Bytes{})), 2);
    first.send_back(ack(2));
    ASSERT_TRUE(server_->wait_running_copies(2)) << "the listener and the second transfer";
    ScriptedClient later;
    answer = first_answer(later, request(1, "two_blocks"));
    EXPECT_EQ(opcode_of(answer), 3);
    for (ScriptedClient* client : {&second, &later}) {
        client->send_back(ack(1));
        EXPECT_EQ(number_of(client->receive().value_or(Bytes{})), 2);
        client->send_back(ack(2));
    }
}

// A request sent again before its first DATA arrived (a client's retry that crossed the answer)
// is the transfer under way: the repeat takes no slot and starts no second transfer, so the
// next client still finds the second of two slots free.
TEST_F(TftpServer, ARepeatedRequestIsTheTransferUnderWay) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nMaxSessions=2\n");
    write_file(served("two_blocks"), std::string(700, 't'));
    start();
    ScriptedClient peer;
    ASSERT_EQ(opcode_of(first_answer(peer, request(1, "two_blocks"))), 3);
    const uint16_t transfer = peer.last_port();
    peer.send_to(server_->port(), request(1, "two_blocks"));

    ScriptedClient next;
    const Bytes answer = first_answer(next, request(1, "two_blocks"));
    EXPECT_EQ(opcode_of(answer), 3) << payload_of(answer);
    // The listener read the repeat before the next request: whatever it sent has come.
    const auto extra = peer.receive(200ms);
    EXPECT_FALSE(extra) << "from port " << peer.last_port();

    peer.send_to(transfer, ack(1));
    const auto second = peer.receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(peer.last_port(), transfer);
    EXPECT_EQ(number_of(*second), 2);
    peer.send_back(ack(2));
    next.send_back(ack(1));
    EXPECT_EQ(number_of(next.receive().value_or(Bytes{})), 2);
    next.send_back(ack(2));
}

// A client that stops answering gets the last DATA again after five to six seconds.
TEST_F(TftpServer, SilentClientGetsTheBlockAgain) {
    write_file(served("slow"), std::string(700, 's'));
    start();
    ScriptedClient peer;
    Bytes first = first_answer(peer, request(1, "slow"));
    const auto sent = std::chrono::steady_clock::now();
    auto again = peer.receive(9s);
    ASSERT_TRUE(again);
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(*again, first);
    EXPECT_GE(waited, 4500ms);
    EXPECT_LE(waited, 7500ms);
    peer.send_back(ack(1));
    EXPECT_EQ(number_of(peer.receive().value_or(Bytes{})), 2);
    peer.send_back(ack(2));
}

// With -v and no -l, each copy appends its whole session to XSYSLOG.DAT under the user's root
// as it ends; nothing is logged into the served directory, where any client could fetch it.
TEST_F(TftpServer, LogAppendsEachSessionWhole) {
    REQUIRE_CLIENTS();
    write_file(served("one"), std::string(600, '1'));
    start("-v");
    ASSERT_EQ(client(hpa("binary", "get", "one", local("one"))), 0);
    ASSERT_EQ(client(hpa("binary", "get", "one", local("one"))), 0);
    // The second copy appends after its client has its file: give it a moment.
    std::string log;
    for (int i = 0; i < 100; ++i) {
        log = file_contents(default_log());
        size_t ends = 0;
        for (size_t at = log.find("Session Ended"); at != std::string::npos;
             at = log.find("Session Ended", at + 1))
            ++ends;
        if (ends == 2) break;
        std::this_thread::sleep_for(50ms);
    }
    const std::string start_line = " ================ Client Session Started ================\r\n";
    const std::string end_line = " ================ Client Session Ended ================\r\n";
    ASSERT_EQ(log.rfind(start_line, 0), 0u) << log;
    const size_t first_end = log.find(end_line);
    ASSERT_NE(first_end, std::string::npos);
    EXPECT_EQ(log.find(start_line, start_line.size()), first_end + end_line.size());
    EXPECT_NE(log.find(" Remote Client Address 127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(
        log.find(
            "Command: RRQ - Send Data to client\r\nSend Data packet\r\nPut Data. size = 516\r\n"),
        std::string::npos);
    EXPECT_NE(log.find("Put Data. size = 92\r\n"), std::string::npos);
    EXPECT_EQ(log.size() - log.rfind(end_line), end_line.size());
    EXPECT_FALSE(std::filesystem::exists(served("XSYSLOG.DAT")));
    std::filesystem::remove(local("one"));
}

// A log of -l alone holds each transfer's start, end and errors; -v adds a line for every packet.
TEST_F(TftpServer, OnlyAVerboseLogHasPacketLines) {
    REQUIRE_CLIENTS();
    write_file(served("one"), std::string(600, '1'));
    const struct Case {
        const char* options;
        bool packet_lines;
    } cases[] = {{"-l transfers.log", false}, {"-v -l transfers.log", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::filesystem::remove(served("transfers.log"));
        start(c.options);
        ASSERT_EQ(client(hpa("binary", "get", "one", local("one"))), 0);
        client(hpa("binary", "get", "missing", local("missing"))); // tftp-hpa exits 0 even so
        std::string log;
        EXPECT_TRUE(poll_until([&] {
            log = file_contents(served("transfers.log"));
            return log.find("Put Error. size = 22") != std::string::npos;
        })) << log;
        for (const char* line : {" ================ Client Session Started ================\r\n",
                                 " Remote Client Address 127.0.0.1\r\n",
                                 "Command: RRQ - Send Data to client\r\n", "Send Error packet\r\n",
                                 " ================ Client Session Ended ================\r\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line;
        for (const char* line :
             {"Put Data. size = 516\r\n", "Command: ACK\r\n", "Received Packet. size = "})
            EXPECT_EQ(log.find(line) != std::string::npos, c.packet_lines) << line;
        server_->wait_running_copies(1, 10s);
        server_.reset();
    }
    // tftp-hpa's client leaves an empty file for a get the server refused.
    for (const char* name : {"one", "missing"}) std::filesystem::remove(local(name));
}

} // namespace
