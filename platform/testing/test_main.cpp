// The main of every test executable: a fresh root and desktop, then the tests; or, when
// started with --kvt-child NAME, the child entry of that name.
#include "testing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::testing {
namespace {

std::map<std::string, ChildMain>& children() {
    static std::map<std::string, ChildMain> registry;
    return registry;
}

char test_dir[64] = {};

} // namespace

ChildRegistration::ChildRegistration(const char* name, ChildMain main) {
    children()[name] = main;
}

std::string root_dir() {
    return std::getenv("KVT_ROOT");
}
std::string desktop_dir() {
    return std::getenv("KVT_DESKTOP");
}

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

namespace {

bool has_argument(int argc, char** argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == wanted) return true;
    return false;
}

bool is_child(int argc, char** argv) {
    return argc >= 3 && argv[1] && std::string_view(argv[1]) == "--kvt-child";
}

bool has_variable(char** envp, std::string_view name) {
    for (char** e = envp; e && *e; ++e)
        if (std::string_view(*e).starts_with(name) && (*e)[name.size()] == '=') return true;
    return false;
}

// A fresh root and desktop, in place before any library of the test is initialised: a library
// linked into the test attaches before main, and what it reads of the root then must be the
// test's own. The C library's own start-up resets the environment after this runs, so the
// process starts itself again with the variables in place. Children share their parent's
// directories; listing the tests needs none.
void prepare_test_environment(int argc, char** argv, char** envp) {
    if (is_child(argc, argv) || has_argument(argc, argv, "--gtest_list_tests")) return;
    if (has_variable(envp, "KVT_TEST_DIR")) return;
    char pattern[] = "/tmp/kvt-test-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    std::string dir = pattern;
    ::mkdir((dir + "/root").c_str(), 0700);
    ::mkdir((dir + "/desktop").c_str(), 0700);
    std::vector<std::string> added = {
        "KVT_ROOT=" + dir + "/root", "KVT_DESKTOP=" + dir + "/desktop", "KVT_DISPLAY=headless",
        "KVT_TEST_DIR=" + dir, "KVT_TEST_OWNER=" + std::to_string(::getpid())};
    std::vector<char*> environment;
    for (char** e = envp; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& a : added)
            if (entry.substr(0, entry.find('=') + 1) ==
                std::string_view(a).substr(0, a.find('=') + 1))
                replaced = true;
        if (!replaced) environment.push_back(*e);
    }
    for (std::string& a : added) environment.push_back(a.data());
    environment.push_back(nullptr);
    ::execve("/proc/self/exe", argv, environment.data());
    // Should the new start fail, main makes the directories itself.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The dynamic loader runs these before the initialisers of every shared library.
__attribute__((section(".preinit_array"),
               used)) void (*const prepare_early)(int, char**, char**) = &prepare_test_environment;

// The directories of this test process, made now when the early start could not make them.
void adopt_test_environment() {
    using kvt::testing::test_dir;
    const char* dir = std::getenv("KVT_TEST_DIR");
    const char* owner = std::getenv("KVT_TEST_OWNER");
    if (dir && owner && std::to_string(::getpid()) == owner && std::strlen(dir) < sizeof test_dir) {
        std::strcpy(test_dir, dir);
        return;
    }
    if (dir) return; // a process started by a test: the directories are its parent's
    char pattern[] = "/tmp/kvt-test-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    std::memcpy(test_dir, pattern, sizeof pattern);
    std::string root = std::string(test_dir) + "/root";
    std::string desktop = std::string(test_dir) + "/desktop";
    ::mkdir(root.c_str(), 0700);
    ::mkdir(desktop.c_str(), 0700);
    ::setenv("KVT_ROOT", root.c_str(), 1);
    ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
}

} // namespace

// Under the leak checker: fontconfig keeps what it parsed of its configuration until FcFini,
// which nothing may call while fonts can still be realised; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    using namespace kvt::testing;
    if (is_child(argc, argv)) {
        auto it = children().find(argv[2]);
        if (it == children().end()) return 126;
        return it->second(std::vector<std::string>(argv + 3, argv + argc));
    }
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing) adopt_test_environment();
    int result = RUN_ALL_TESTS();
    if (test_dir[0] && !std::getenv("KVT_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(test_dir, ignored);
    }
    return result;
}
