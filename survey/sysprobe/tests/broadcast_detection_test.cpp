// FindBroadcastAddress in network namespaces of the test's own: a real display manager (Debian's
// xdm, configured here to answer every query) across a veth pair finds the subnet's broadcast
// address; with nobody answering, the registry's mask and then the classful guess stand in.
// Nothing is sent outside the namespaces.
#include "survey_fixture.h"

#include "win/kernel.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sysprobe_test;
using kvt::testing::root_dir;

namespace {

constexpr int no_namespaces = 77;
constexpr int peer_silent = 78;
constexpr const char* xdm_program = "/usr/bin/xdm";

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

void set_registry_mask(const char* mask) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage", 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    static const char bind[] = "\\Device\\El90x1\0";
    RegSetValueExA(key, "Bind", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bind), sizeof bind);
    RegCloseKey(key);
    RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                    "SYSTEM\\CurrentControlSet\\Services\\El90x1\\Parameters\\Tcpip", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::string value = std::string(mask) + '\0' + '\0';
    RegSetValueExA(key, "SubnetMask", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                   DWORD(value.size()));
    RegCloseKey(key);
}

// Starts xdm in a namespace of its own whose end of the veth pair is 10.77.0.2/16; it lives
// at most a minute even if nobody stops it.
pid_t start_display_manager(const std::string& config) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string script = "hostname xdmpeer; for i in $(seq 200); do ip link show v1 "
                             ">/dev/null 2>&1 && break; sleep 0.05; done; "
                             "ip addr add 10.77.0.2/16 dev v1 && ip link set v1 up && "
                             "ip link set lo up && exec timeout 60 " +
                             std::string(xdm_program) + " -nodaemon -config " + config;
        ::execlp("unshare", "unshare", "--net", "--uts", "sh", "-c", script.c_str(), nullptr);
        ::_exit(127);
    }
    return pid;
}

// Waits until the peer has left this network namespace, so that its end of the veth pair goes
// to the peer's namespace rather than staying here.
bool left_our_namespace(pid_t peer) {
    std::error_code error;
    auto ours = std::filesystem::read_symlink("/proc/self/ns/net", error);
    for (int i = 0; i < 200; ++i) {
        auto theirs =
            std::filesystem::read_symlink("/proc/" + std::to_string(peer) + "/ns/net", error);
        if (!error && theirs != ours) return true;
        ::usleep(25000);
    }
    return false;
}

// Whether the display manager answers a Query sent straight to it within 15 seconds.
bool display_manager_answers() {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    timeval wait{0, 100000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(177);
    peer.sin_addr.s_addr = ::inet_addr("10.77.0.2");
    const unsigned char query[] = {0, 1, 0, 2, 0, 1, 0, 0};
    bool answered = false;
    for (int i = 0; i < 150 && !answered; ++i) {
        ::sendto(s, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        char reply[256];
        answered = ::recv(s, reply, sizeof reply, 0) > 0;
    }
    ::close(s);
    return answered;
}

// args: the host name (the PC's address), the registry mask or "-", and the xdm configuration
// file or "-". Writes the detected address to C:\RESULT.TXT; exits with the call's result.
KVT_CHILD_MAIN(detect_in_namespace) {
    if (::unshare(CLONE_NEWNET | CLONE_NEWUTS) != 0) return no_namespaces;
    if (::sethostname(args[0].data(), args[0].size()) != 0) return no_namespaces;
    if (!run("ip link set lo up")) return no_namespaces;
    if (args[1] != "-") set_registry_mask(args[1].c_str());
    pid_t peer = -1;
    if (args[2] != "-") {
        peer = start_display_manager(args[2]);
        bool linked = left_our_namespace(peer) &&
                      run("ip link add v0 type veth peer name v1 netns " + std::to_string(peer)) &&
                      run("ip addr add " + args[0] + "/16 dev v0") && run("ip link set v0 up");
        if (!linked || !display_manager_answers()) {
            ::kill(peer, SIGTERM);
            ::waitpid(peer, nullptr, 0);
            return linked ? peer_silent : no_namespaces;
        }
    }
    char address[16] = "untouched";
    OpenLogFile(log_path);
    int result = FindBroadcastAddress(address);
    CloseLogFile(OpenLogFile(log_path));
    if (peer > 0) {
        ::kill(peer, SIGTERM);
        ::waitpid(peer, nullptr, 0);
    }
    std::ofstream(root_dir() + "/c/RESULT.TXT") << address;
    return result;
}

size_t open_descriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                std::filesystem::directory_iterator()));
}

// Runs the detection with room for only a few more descriptors, so that the sockets run out
// part of the way through the candidates. Exits 0 when the call failed and every descriptor
// it opened was closed again.
KVT_CHILD_MAIN(detect_without_descriptors) {
    if (::unshare(CLONE_NEWNET | CLONE_NEWUTS) != 0) return no_namespaces;
    std::string own = "10.1.2.3";
    if (::sethostname(own.data(), own.size()) != 0) return no_namespaces;
    OpenLogFile(log_path);
    {
        // Winsock's start-up and look-ups open what they keep before the limit is set.
        char warm_up[16];
        FindBroadcastAddress(warm_up);
    }
    size_t before = open_descriptors();
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = before + 6;
    ::setrlimit(RLIMIT_NOFILE, &tight);
    char address[16] = "untouched";
    int result = FindBroadcastAddress(address);
    ::setrlimit(RLIMIT_NOFILE, &old);
    size_t after = open_descriptors();
    CloseLogFile(OpenLogFile(log_path));
    if (result != 0 || std::string(address) != "untouched") return 1;
    return after == before ? 0 : 2;
}

struct Detection {
    int exit_code;
    std::string address;
    std::string log;
};

Detection detect(const std::string& own, const std::string& mask, const std::string& xdm) {
    int code =
        kvt::testing::run_child("detect_in_namespace", {own, mask, xdm}, std::chrono::seconds(40));
    return {code, kvt::testing::read_file(root_dir() + "/c/RESULT.TXT"), log_contents()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(BroadcastDetection, RealDisplayManagerAcrossAVethPair) {
    if (::access(xdm_program, X_OK) != 0) GTEST_SKIP() << "xdm is not installed (Debian's xdm)";
    std::string dir = root_dir() + "/xdm";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Xservers") << "";
    std::ofstream(dir + "/Xaccess") << "*\n";
    std::ofstream(dir + "/xdm-config") << "DisplayManager.servers: " << dir << "/Xservers\n"
                                       << "DisplayManager.accessFile: " << dir << "/Xaccess\n"
                                       << "DisplayManager.requestPort: 177\n"
                                       << "DisplayManager.pidFile: " << dir << "/xdm.pid\n"
                                       << "DisplayManager.errorLogFile: " << dir << "/xdm.log\n"
                                       << "DisplayManager.authDir: " << dir << "\n"
                                       << "DisplayManager.keyFile: " << dir << "/xdm-keys\n";
    Detection d = detect("10.77.0.1", "-", dir + "/xdm-config");
    if (d.exit_code == no_namespaces) GTEST_SKIP() << "network namespaces are not available";
    ASSERT_NE(d.exit_code, peer_silent)
        << "xdm did not answer a direct query: " << kvt::testing::read_file(dir + "/xdm.log");
    EXPECT_EQ(d.exit_code, 1);
    // Only the /16 subnet broadcast reaches the display manager.
    EXPECT_EQ(d.address, "10.77.255.255");
    EXPECT_TRUE(contains(d.log, "    Our IP Address:\t\t10.77.0.1\r\n")) << d.log;
    EXPECT_TRUE(contains(d.log, "    Detected Broadcast Address:\t10.77.255.255\r\n")) << d.log;
    EXPECT_FALSE(contains(d.log, "Guessed")) << d.log;
}

TEST(BroadcastDetection, WithoutAnswersTheRegistryMaskThenTheClassfulGuess) {
    struct Case {
        const char* own;
        const char* mask;
        const char* expected;
    };
    // The registry starts empty and keeps what a case wrote, so the case without a mask
    // comes first.
    const Case cases[] = {
        {"172.16.3.4", "-", "172.16.255.255"},
        {"192.168.5.20", "255.255.255.0", "192.168.5.255"},
        {"10.1.2.3", "255.255.bad", "10.255.255.255"},
    };
    for (const Case& c : cases) {
        DeleteFileA(log_path);
        Detection d = detect(c.own, c.mask, "-");
        if (d.exit_code == no_namespaces) GTEST_SKIP() << "network namespaces are not available";
        EXPECT_EQ(d.exit_code, 1) << c.own;
        EXPECT_EQ(d.address, c.expected) << c.own;
        EXPECT_TRUE(contains(d.log, "Broadcast Detection failed with no responses from XDM hosts"))
            << d.log;
        EXPECT_TRUE(contains(d.log, std::string("    Guessed Broadcast Address:\t") + c.expected))
            << d.log;
        if (std::string(c.mask) == "255.255.255.0") {
            EXPECT_TRUE(contains(d.log, "    Network Board Subkey:\tEl90x1\r\n")) << d.log;
            EXPECT_TRUE(contains(d.log, "    Found Subnet Mask:\t\t255.255.255.0\r\n")) << d.log;
        } else if (std::string(c.mask) == "-") {
            EXPECT_TRUE(contains(d.log, "Error trying to open subkey 'SYSTEM'")) << d.log;
        } else {
            EXPECT_TRUE(contains(d.log, "Value 'SubnetMask', for 'El90x1', is in an unexpected "
                                        "form."))
                << d.log;
        }
    }
}

// Without Winsock beside the program the detection fails at once and says why. A copy of this
// test program in a directory of its own finds no WSOCK32 there and runs this same test.
TEST(BroadcastDetection, WithoutWinsockItFailsAndSaysSo) {
    if (std::getenv("SYSPROBE_ALONE")) {
        char address[16] = "untouched";
        ASSERT_GE(OpenLogFile(log_path), 0);
        EXPECT_EQ(FindBroadcastAddress(address), 0);
        CloseLogFile(OpenLogFile(log_path));
        EXPECT_STREQ(address, "untouched");
        EXPECT_EQ(log_contents(),
                  "*** PC-Ombrix Broadcast Address Detection Started ***\r\n\r\n"
                  "    Unable to load Windows Sockets to attempt broadcast address detection.\r\n"
                  "\r\n*** PC-Ombrix Broadcast Address Detection Ended ***\r\n");
        return;
    }
    std::string dir = root_dir() + "/alone";
    std::filesystem::create_directories(dir);
    std::string copy = dir + "/sysprobe_test";
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    std::vector<std::string> environment = {"SYSPROBE_ALONE=1"};
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        if (!v.starts_with("KVT_")) environment.emplace_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : environment) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execle(copy.c_str(), copy.c_str(),
                 "--gtest_filter=BroadcastDetection.WithoutWinsockItFailsAndSaysSo", nullptr,
                 envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy's test failed";
}

TEST(BroadcastDetection, RunningOutOfSocketsClosesTheOnesOpened) {
    int code = kvt::testing::run_child("detect_without_descriptors", {}, std::chrono::seconds(40));
    if (code == no_namespaces) GTEST_SKIP() << "network namespaces are not available";
    EXPECT_EQ(code, 0) << "1: the call did not fail as it should, 2: descriptors were left open";
    std::string log = log_contents();
    size_t second_run = log.rfind("Detection Started");
    ASSERT_NE(second_run, std::string::npos);
    std::string tail = log.substr(second_run);
    size_t request = tail.find("    socket() request ");
    ASSERT_NE(request, std::string::npos) << tail;
    // Some sockets were open when they ran out, so there was something to close.
    EXPECT_GT(std::atoi(tail.c_str() + request + 21), 0) << tail;
    EXPECT_NE(tail.find(" failed.\r\n\r\n*** PC-Ombrix Broadcast Address Detection Ended"),
              std::string::npos)
        << tail;
}
