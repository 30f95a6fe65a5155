// Printers of the "cups:" kind against a real print daemon that each test case starts in its
// own root: a queue with a file device, and what arrives there through the spooler calls.
#include "kernel/root.h"
#include "testing/testing.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A queue without a driver hands raw jobs to nothing on a file device, so the queue gets a
// description whose only filter copies the job through unchanged.
constexpr const char* pass_through_ppd = "*PPD-Adobe: \"4.3\"\n"
                                         "*FormatVersion: \"4.3\"\n"
                                         "*FileVersion: \"1.0\"\n"
                                         "*LanguageVersion: English\n"
                                         "*LanguageEncoding: ISOLatin1\n"
                                         "*PCFileName: \"PASS.PPD\"\n"
                                         "*Manufacturer: \"Test\"\n"
                                         "*Product: \"(Pass)\"\n"
                                         "*ModelName: \"Pass\"\n"
                                         "*ShortNickName: \"Pass\"\n"
                                         "*NickName: \"Pass\"\n"
                                         "*PSVersion: \"(3010.000) 0\"\n"
                                         "*cupsVersion: 2.4\n"
                                         "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n"
                                         // The device takes PDF as it is: drawn jobs pass
                                         // through the same copying filter.
                                         "*cupsFilter: \"application/pdf 0 gziptoany\"\n"
                                         "*OpenUI *PageSize: PickOne\n"
                                         "*DefaultPageSize: Letter\n"
                                         "*PageSize Letter: \"\"\n"
                                         "*CloseUI: *PageSize\n"
                                         "*DefaultImageableArea: Letter\n"
                                         "*ImageableArea Letter: \"0 0 612 792\"\n"
                                         "*DefaultPaperDimension: Letter\n"
                                         "*PaperDimension Letter: \"612 792\"\n";

std::string find_program(const std::string& name) {
    for (const char* dir :
         {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
        std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Runs a program to its end (bounded); its output goes to `log`. Returns its exit code or -1.
int run(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

bool accepts_connections(const std::string& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

size_t file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

int spool_entries() {
    int count = 0;
    if (DIR* d = opendir((kvt::testing::root_dir() + "/spool").c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") ++count;
        closedir(d);
    }
    return count;
}

// A private daemon listening on a socket in the root, with a queue "Q" printing to a file.
class CupsPrinter : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string cupsd = find_program("cupsd");
        lpadmin = find_program("lpadmin");
        if (cupsd.empty() || lpadmin.empty() || find_program("lp").empty())
            GTEST_SKIP() << "the print daemon and its clients are not installed";
        if (geteuid() != 0) GTEST_SKIP() << "the print daemon is started as root only";

        dir = kvt::testing::root_dir() + "/cups";
        socket_path = dir + "/cups.sock";
        output = dir + "/out";
        ASSERT_LT(socket_path.size(), sizeof(sockaddr_un::sun_path));
        // The daemon's filters run as an unprivileged user and must reach its spool files.
        std::string root = kvt::testing::root_dir();
        chmod(root.c_str(), 0711);
        chmod(root.substr(0, root.rfind('/')).c_str(), 0711);
        kvt::testing::write_root_file("cups/etc/cups-files.conf", "ServerRoot " + dir +
                                                                      "/etc\n"
                                                                      "RequestRoot " +
                                                                      dir +
                                                                      "/spool\n"
                                                                      "TempDir " +
                                                                      dir +
                                                                      "/tmp\n"
                                                                      "CacheDir " +
                                                                      dir +
                                                                      "/cache\n"
                                                                      "StateDir " +
                                                                      dir +
                                                                      "/state\n"
                                                                      "ErrorLog " +
                                                                      dir +
                                                                      "/log/error_log\n"
                                                                      "AccessLog " +
                                                                      dir +
                                                                      "/log/access_log\n"
                                                                      "PageLog " +
                                                                      dir +
                                                                      "/log/page_log\n"
                                                                      "Printcap " +
                                                                      dir +
                                                                      "/state/printcap\n"
                                                                      "FileDevice Yes\n"
                                                                      "CreateSelfSignedCerts no\n");
        kvt::testing::write_root_file(
            "cups/etc/cupsd.conf",
            "Listen " + socket_path +
                "\n"
                "LogLevel info\n"
                "Browsing No\n"
                "BrowseLocalProtocols none\n"
                "DefaultAuthType None\n"
                "WebInterface No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                "  </Limit>\n</Policy>\n");
        kvt::testing::write_root_file("cups/pass.ppd", pass_through_ppd);
        for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
            mkdir((dir + "/" + sub).c_str(), 0755);
        // The file device must exist before the queue may name it.
        kvt::testing::write_root_file("cups/out", "");

        std::vector<std::string> args{
            cupsd, "-f", "-c", dir + "/etc/cupsd.conf", "-s", dir + "/etc/cups-files.conf"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string log = dir + "/log/cupsd.out";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int spawned = posix_spawn(&daemon, cupsd.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            daemon = 0;
            GTEST_SKIP() << "the print daemon could not be started";
        }
        for (auto deadline = std::chrono::steady_clock::now() + 15s;
             !accepts_connections(socket_path); std::this_thread::sleep_for(50ms)) {
            int status = 0;
            if (waitpid(daemon, &status, WNOHANG) == daemon) {
                daemon = 0;
                GTEST_SKIP() << "the print daemon refused to start: "
                             << kvt::testing::read_file(log);
            }
            if (std::chrono::steady_clock::now() > deadline)
                GTEST_SKIP() << "the print daemon never listened on " << socket_path;
        }
        // lp, started by the spooler, inherits this.
        setenv("CUPS_SERVER", socket_path.c_str(), 1);
        ASSERT_EQ(run({lpadmin, "-p", "Q", "-E", "-v", "file:" + output, "-P", dir + "/pass.ppd"},
                      dir + "/log/lpadmin.out"),
                  0)
            << kvt::testing::read_file(dir + "/log/lpadmin.out");

        kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n"
                                                      "[Printers]\r\n"
                                                      "Cups Printer=cups:Q\r\n"
                                                      "Lost Printer=cups:NoSuchQueue\r\n");
        kvt::reload_platform_settings();
    }

    void TearDown() override {
        if (printer) ClosePrinter(printer);
        unsetenv("CUPS_SERVER");
        if (daemon <= 0) return;
        kill(daemon, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(daemon, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(25ms);
        if (waitpid(daemon, &status, WNOHANG) == 0) {
            kill(daemon, SIGKILL);
            waitpid(daemon, &status, 0);
        }
    }

    bool open(const char* name) { return OpenPrinterA(const_cast<LPSTR>(name), &printer, nullptr); }
    DWORD start(const char* document) {
        DOC_INFO_1A info{const_cast<LPSTR>(document), nullptr, const_cast<LPSTR>("RAW")};
        return StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    }
    bool write(std::string_view bytes) {
        DWORD written = 0;
        return WritePrinter(printer, const_cast<char*>(bytes.data()), DWORD(bytes.size()),
                            &written) &&
               written == bytes.size();
    }
    // The device's output once it holds `size` bytes, or whatever it holds after 20 s.
    std::string output_when(size_t size) {
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             file_size(output) < size && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        // A moment more shows bytes that should not be there.
        std::this_thread::sleep_for(200ms);
        return kvt::testing::read_file(output);
    }

    std::string dir, socket_path, output, lpadmin;
    pid_t daemon = 0;
    HANDLE printer = nullptr;
};

TEST_F(CupsPrinter, RawJobArrivesCompleteAtTheQueuesDevice) {
    // Every byte value, control codes and a NUL included, and enough to span many writes.
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += char((i * 7 + i / 256) & 0xff);
    bytes.insert(0, std::string("\x1b%-12345X@PJL\r\n\0\x04", 17));
    ASSERT_TRUE(open("Cups Printer"));
    ASSERT_GT(start("Ledger -o raw; $(x)"), 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
    for (size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(write(std::string_view(bytes).substr(at, 4096)));
    ASSERT_TRUE(EndPagePrinter(printer));
    ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
    std::string arrived = output_when(bytes.size());
    ASSERT_EQ(arrived.size(), bytes.size());
    EXPECT_TRUE(arrived == bytes) << "the job's bytes were changed on the way";
    EXPECT_EQ(spool_entries(), 0) << "the spool file outlived its job";
}

TEST_F(CupsPrinter, DrawnJobArrivesAsThePdfItWasDrawnAs) {
    DEVMODEA mode{};
    HDC dc = CreateDCA(nullptr, "Cups Printer", nullptr, &mode);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOA info{sizeof(DOCINFOA), "Drawn ledger", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(TextOutA(dc, 100, 100, "Balance carried forward", 23));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    DeleteDC(dc);

    std::string arrived = output_when(1);
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         arrived.find("%%EOF") == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        arrived = kvt::testing::read_file(output);
    ASSERT_EQ(arrived.substr(0, 5), "%PDF-") << kvt::testing::read_file(dir + "/log/error_log");
    ASSERT_NE(arrived.find("%%EOF"), std::string::npos) << "the document arrived cut short";
    std::string command = "pdftotext '" + output + "' - 2>&1";
    std::string extracted;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) extracted.append(chunk, n);
        pclose(pipe);
    }
    EXPECT_NE(extracted.find("Balance carried forward"), std::string::npos) << extracted;
    EXPECT_EQ(spool_entries(), 0) << "the spool file outlived its job";
}

TEST_F(CupsPrinter, JobTheDaemonRefusesFailsAndLeavesNothing) {
    ASSERT_TRUE(open("Lost Printer"));
    ASSERT_GT(start("refused"), 0u);
    ASSERT_TRUE(write("never printed"));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    EXPECT_EQ(kvt::testing::read_file(output), "");
    EXPECT_EQ(spool_entries(), 0);
}

} // namespace
