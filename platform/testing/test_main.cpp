// The main of every test executable: a fresh root and desktop, then the tests; or, when
// started with --kvt-child NAME, the child entry of that name.
#include "testing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvt::testing {
namespace {

std::map<std::string, ChildMain>& children() {
    static std::map<std::string, ChildMain> registry;
    return registry;
}

std::string test_dir;

} // namespace

ChildRegistration::ChildRegistration(const char* name, ChildMain main) { children()[name] = main; }

std::string root_dir() { return std::getenv("KVT_ROOT"); }
std::string desktop_dir() { return std::getenv("KVT_DESKTOP"); }

void write_root_file(const std::string& relative, const std::string& contents) {
    std::filesystem::path path = std::filesystem::path(root_dir()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string read_file(const std::string& linux_path) {
    std::ifstream in(linux_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

pid_t spawn_child(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv_strings = {"/proc/self/exe", "--kvt-child", name};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int wait_child(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_child(const std::string& name, const std::vector<std::string>& args,
              std::chrono::milliseconds timeout) {
    return wait_child(spawn_child(name, args), timeout);
}

} // namespace kvt::testing

int main(int argc, char** argv) {
    using namespace kvt::testing;
    if (argc >= 3 && std::string(argv[1]) == "--kvt-child") {
        auto it = children().find(argv[2]);
        if (it == children().end()) return 126;
        return it->second(std::vector<std::string>(argv + 3, argv + argc));
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists the tests: it needs no directories.
    bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing) {
        char pattern[] = "/tmp/kvt-test-XXXXXX";
        if (!::mkdtemp(pattern)) return 125;
        test_dir = pattern;
        std::filesystem::create_directories(test_dir + "/root");
        std::filesystem::create_directories(test_dir + "/desktop");
        ::setenv("KVT_ROOT", (test_dir + "/root").c_str(), 1);
        ::setenv("KVT_DESKTOP", (test_dir + "/desktop").c_str(), 1);
        ::setenv("KVT_DISPLAY", "headless", 1);
    }
    int result = RUN_ALL_TESTS();
    if (!listing && !std::getenv("KVT_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(test_dir, ignored);
    }
    return result;
}
