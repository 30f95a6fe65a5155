// The desktop stays private to its user: a desktop directory that is a link, no directory,
// another user's or writable by others stops the process; its socket is private whatever
// the umask; a packet's sender is the one the kernel names, and other users are not heard;
// a shared table of another user is not used.
#include "desktop/desktop_channel.h"
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t nobody = 65534;
constexpr auto test_kind = kvt::PacketKind(60);

// Sends a datagram laid out as the channel frames packets, claiming `claimed_pid` as its
// sender, on a socket that is already connected.
bool send_framed(int fd, uint32_t claimed_pid, const std::string& payload) {
    struct {
        uint32_t magic = 0x4B504B54;
        uint16_t kind = uint16_t(test_kind);
        uint16_t reserved = 0;
        uint32_t sender_pid;
        uint32_t payload_size;
        uint64_t sender_start = 0;
    } header;
    static_assert(sizeof header == 24);
    header.sender_pid = claimed_pid;
    header.payload_size = uint32_t(payload.size());
    std::string datagram(reinterpret_cast<const char*>(&header), sizeof header);
    datagram += payload;
    return ::send(fd, datagram.data(), datagram.size(), 0) == ssize_t(datagram.size());
}

int connect_to_parent() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = kvt::testing::desktop_dir() + "/msg-" + std::to_string(::getppid());
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// Reports on stderr (sent to args[0]) why the desktop is refused, or makes an atom on it.
KVT_CHILD_MAIN(use_desktop) {
    if (!std::freopen(args.at(0).c_str(), "w", stderr)) return 20;
    kvt::desktop_dir();
    return GlobalAddAtomA("desktop privacy") != 0 ? 0 : 2;
}

KVT_CHILD_MAIN(socket_under_open_umask) {
    ::umask(0);
    if (!kvt::ensure_desktop_channel()) return 20;
    struct stat st {};
    std::string path = kvt::desktop_dir() + "/msg-" + std::to_string(::getpid());
    if (::stat(path.c_str(), &st) != 0) return 21;
    return (st.st_mode & 0777) == 0600 ? 0 : 1;
}

// Claims to be process 1.
KVT_CHILD_MAIN(forge_sender) {
    int fd = connect_to_parent();
    return fd >= 0 && send_framed(fd, 1, args.at(0)) ? 0 : 20;
}

// Reaches the parent's socket while still its user, then speaks as another user.
KVT_CHILD_MAIN(speak_as_nobody) {
    int fd = connect_to_parent();
    if (fd < 0) return 20;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
        return 21;
    return send_framed(fd, uint32_t(::getpid()), "from nobody") ? 0 : 22;
}

// Joins the desktop, then gives up root as a server does once it serves; exits 0 once a packet
// of the desktop's user (the parent, still root) is heard after that, 1 when none comes.
KVT_CHILD_MAIN(hear_after_giving_up_root) {
    static std::mutex mutex;
    static std::condition_variable arrived;
    static bool dropped = false, heard = false;
    if (!kvt::set_packet_handler(test_kind, [](const kvt::Packet&) {
            std::lock_guard lock(mutex);
            heard = dropped;
            arrived.notify_all();
        }))
        return 20;
    {
        std::lock_guard lock(mutex);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            return 21;
        dropped = true;
    }
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(5), [] { return heard; }) ? 0 : 1;
}

// A directory of the test's own, removed at the end.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        char pattern[] = "/tmp/kvt-privacy-XXXXXX";
        if (::mkdtemp(pattern)) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Runs a child on the desktop `dir`; its exit code and what it wrote on stderr.
std::pair<int, std::string> run_on_desktop(const std::string& dir, const std::string& log) {
    std::string own = kvt::testing::desktop_dir();
    ::setenv("KVT_DESKTOP", dir.c_str(), 1);
    pid_t pid = kvt::testing::spawn_child("use_desktop", {log});
    ::setenv("KVT_DESKTOP", own.c_str(), 1);
    int code = kvt::testing::wait_child(pid);
    return {code, kvt::testing::read_file(log)};
}

struct DirectoryCase {
    const char* label;
    bool needs_root;
    std::function<void(const std::string& dir)> prepare;
    bool accepted;
    const char* reason; // in the refusal
};

const DirectoryCase directory_cases[] = {
    {"missing", false, [](const std::string&) {}, true, ""},
    {"own_others_may_read", false, [](const std::string& d) { ::mkdir(d.c_str(), 0755); }, true,
     ""},
    {"own_others_may_write", false,
     [](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         ::chmod(d.c_str(), 0777);
     },
     false, "writable by others"},
    {"link_to_a_private_directory", false,
     [](const std::string& d) {
         ::mkdir((d + ".real").c_str(), 0700);
         ::symlink((d + ".real").c_str(), d.c_str());
     },
     false, "no directory or a link"},
    {"regular_file", false,
     [](const std::string& d) { ::close(::open(d.c_str(), O_CREAT | O_WRONLY, 0600)); }, false,
     "no directory or a link"},
    {"made_first_by_another_user", true,
     [](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         if (::chown(d.c_str(), nobody, nobody) != 0) std::perror("chown");
     },
     false, "belongs to user 65534"},
};

class DesktopDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DesktopDirectory, IsUsedOnlyWhenPrivateToTheUser) {
    const DirectoryCase& c = GetParam();
    if (c.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << "making a directory of another user needs root";
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string dir = (scratch.path / "desktop").string();
    c.prepare(dir);
    auto [code, said] = run_on_desktop(dir, (scratch.path / "stderr").string());
    if (c.accepted) {
        EXPECT_EQ(code, 0) << said;
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    } else {
        EXPECT_EQ(code, EXIT_FAILURE);
        EXPECT_NE(said.find(dir), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopDirectory, ::testing::ValuesIn(directory_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DesktopTables, ATableOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    ScratchDir scratch;
    std::string dir = (scratch.path / "desktop").string();
    std::string log = (scratch.path / "stderr").string();
    ASSERT_EQ(run_on_desktop(dir, log).first, 0) << "a first process makes the tables";
    ASSERT_EQ(::chown((dir + "/atoms.table").c_str(), nobody, nobody), 0);
    EXPECT_EQ(run_on_desktop(dir, log).first, 2) << "the atom is not added to their table";
}

KVT_CHILD_MAIN(desktop_in) {
    if (kvt::desktop_dir() != args.at(0)) return 20;
    return GlobalAddAtomA("default desktop") != 0 ? 0 : 2;
}

// With no desktop named and no runtime directory, the desktop is one no other user can make
// first: in the user's own root.
TEST(DesktopDirectory, WithoutARuntimeDirectoryIsInTheRoot) {
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string root = (scratch.path / "root").string();
    const std::string own_root = kvt::testing::root_dir(),
                      own_desktop = kvt::testing::desktop_dir();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string own_runtime = runtime ? runtime : "";
    ::setenv("KVT_ROOT", root.c_str(), 1);
    ::unsetenv("KVT_DESKTOP");
    ::unsetenv("XDG_RUNTIME_DIR");
    const int code = kvt::testing::run_child("desktop_in", {root + "/desktop"});
    ::setenv("KVT_ROOT", own_root.c_str(), 1);
    ::setenv("KVT_DESKTOP", own_desktop.c_str(), 1);
    if (runtime) ::setenv("XDG_RUNTIME_DIR", own_runtime.c_str(), 1);
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::lstat((root + "/desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class DesktopSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kvt::set_packet_handler(test_kind, [this](const kvt::Packet& p) {
            std::lock_guard lock(mutex);
            heard.push_back(
                {p.sender_pid,
                 std::string(reinterpret_cast<const char*>(p.payload.data()), p.payload.size())});
            arrived.notify_all();
        }));
    }
    void TearDown() override { kvt::set_packet_handler(test_kind, nullptr); }

    // What was heard once a packet with `payload` arrived (or five seconds passed).
    std::vector<std::pair<pid_t, std::string>> heard_until(const std::string& payload) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(5), [&] {
            for (auto& h : heard)
                if (h.second == payload) return true;
            return false;
        });
        return heard;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<pid_t, std::string>> heard;
};

TEST_F(DesktopSocket, IsPrivateWhateverTheUmask) {
    EXPECT_EQ(kvt::testing::run_child("socket_under_open_umask"), 0);
}

TEST_F(DesktopSocket, NamesTheSenderTheKernelNames) {
    pid_t child = kvt::testing::spawn_child("forge_sender", {"forged"});
    EXPECT_EQ(kvt::testing::wait_child(child), 0);
    auto got = heard_until("forged");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, child) << "not the pid the packet claimed";
}

TEST_F(DesktopSocket, DropsPacketsOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "speaking as another user needs root";
    EXPECT_EQ(kvt::testing::run_child("speak_as_nobody"), 0);
    // Datagrams arrive in order: once the later one is heard, the earlier one was dropped.
    EXPECT_EQ(kvt::testing::run_child("forge_sender", {"after nobody"}), 0);
    auto got = heard_until("after nobody");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, "after nobody");
}

// A process that gives up root after it joined stays on its user's desktop: its user's
// packets (a close posted to its window) still reach it.
TEST(DesktopUser, AProcessThatGaveUpRootStillHearsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving up root needs root";
    const pid_t child = kvt::testing::spawn_child("hear_after_giving_up_root");
    std::atomic<bool> done{false};
    // Sent again and again: the child takes only those that come after it gave up root.
    std::thread sender([&] {
        const std::string payload = "to the child";
        while (!done) {
            kvt::send_packet(child, test_kind, std::as_bytes(std::span(payload)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(kvt::testing::wait_child(child, std::chrono::seconds(10)), 0);
    done = true;
    sender.join();
}

} // namespace
