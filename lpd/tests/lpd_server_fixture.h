// A running LPD server for tests: settings for one queue "lp", the print worker and the command
// processor started as the panel starts them (on an ephemeral port), a scripted client on
// loopback, and the spool and printed files to look at.
#pragma once

#include "kvtut32.h"
#include "lpd_client.h"
#include "lpdcom32.h"
#include "server_processes.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/spool.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lpdtest {

// A spooled or printed file's bytes (empty when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

class LpdServer : public ::testing::Test {
  protected:
    void SetUp() override {
        port = free_port();
        spool = kvt::testing::root_dir() + "/c/SPOOL/LP";
        printed = kvt::testing::root_dir() + "/printed";
        std::string printer = default_printer_value();
        write_settings(printer);
        ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL", nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL\\LP", nullptr));
    }
    void TearDown() override { stop(); }

    // The queue's settings; `extra` adds lines to the queue's section.
    void write_settings(const std::string& printer, const std::string& extra = "") {
        kvt::testing::write_root_file(
            "c/WINDOWS/KVTPRO.INI",
            "[Paths]\nKVT_CFG=C:\\SPOOL\n[LPD Print Server]\nPort=" + std::to_string(port) +
                "\nClientTimeout=" + std::to_string(client_timeout) +
                "\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\nPrinter=" + printer + "\n" +
                extra);
    }
    // As the panel writes it: device "," driver ", [" port ":]".
    static std::string default_printer_value() {
        std::array<char, 256> device{};
        DWORD size = DWORD(device.size());
        GetDefaultPrinterA(device.data(), &size); // the printer list reaches WIN.INI
        GetProfileStringA("windows", "device", "", device.data(), DWORD(device.size()));
        std::string value = device.data(); // name,driver,port
        size_t first = value.find(','), second = value.find(',', first + 1);
        return value.substr(0, second) + ", [" + value.substr(second + 1) + ":]";
    }

    void start(bool with_server = true) {
        ASSERT_TRUE(launch("LPDPRT32.EXE lp"));
        worker = wait_for_window(LPD_WORKER_CLASS, "lp");
        ASSERT_NE(worker, nullptr);
        if (!with_server) return;
        ASSERT_TRUE(launch("LPDCMD32.EXE"));
        server = wait_for_window(LPD_SERVER_CLASS, nullptr);
        ASSERT_NE(server, nullptr);
        // The window exists before the socket listens.
        for (int i = 0; i < 200; ++i) {
            Client probe(port);
            if (probe.connected()) {
                probe.send(std::string(1, '\x07'));
                probe.rest(2000);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the command processor never listened on " << port;
    }
    bool launch(const char* command_line) {
        const StartedProcess started = start_process(command_line);
        if (!started.handle) return false;
        processes.push_back(started.handle);
        pids.push_back(pid_t(started.id));
        return true;
    }
    void stop() {
        if (server && IsWindow(server)) SendMessageA(server, LPD_STOP, 1, 0);
        if (worker && IsWindow(worker)) SendMessageA(worker, LPD_STOP, 0, 0);
        for (int i = 0; i < 200 && ((server && IsWindow(server)) || (worker && IsWindow(worker)));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (HANDLE process : processes) {
            if (WaitForSingleObject(process, 3000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "a server process did not stop";
                TerminateProcess(process, 1);
            }
            CloseHandle(process);
        }
        processes.clear();
        pids.clear();
    }
    // The sockets the command processor (the last process started) holds: one more once it
    // has taken a client's connection.
    // Whether the server has accepted the client's connection: the kernel's table gives the
    // server's end of it an inode only once it is taken from the listen queue.
    bool server_has_accepted(const Client& client) const {
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, ":%04X", unsigned(client.local_port()));
        char own[32];
        std::snprintf(own, sizeof own, ":%04X", unsigned(port));
        for (int i = 0; i < 1000; ++i) {
            std::ifstream table("/proc/net/tcp");
            std::string line;
            std::getline(table, line); // the heading
            while (std::getline(table, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
                unsigned long inode = 0;
                fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
                    uid >> timeout >> inode;
                if (local.ends_with(own) && remote.ends_with(wanted) && inode != 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A program's window, once it has started; the bound only stops a hang (a program starting
    // on a machine busy with other tests can take seconds).
    static HWND wait_for_window(const char* cls, const char* title) {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < deadline;) {
            if (HWND w = FindWindowA(cls, title)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }
    // Waits until the printer has written `count` jobs; their paths.
    std::vector<std::string> printed_jobs(size_t count, int timeout_ms = 10000) {
        std::vector<std::string> names;
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            names = files_in(printed);
            if (names.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::sort(names.begin(), names.end());
        for (auto& n : names) n = printed + "/" + n;
        // The last job may still be being written: wait (bounded) until every file has content
        // and its size holds between two looks.
        auto sizes = [&] {
            std::vector<std::uintmax_t> all;
            for (const auto& n : names) {
                std::error_code ignored;
                all.push_back(std::filesystem::file_size(n, ignored));
            }
            return all;
        };
        auto previous = sizes();
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto now = sizes();
            const bool filled = std::none_of(now.begin(), now.end(), [](std::uintmax_t n) {
                return n == 0 || n == std::uintmax_t(-1);
            });
            if (filled && now == previous) break;
            previous = now;
        }
        return names;
    }
    static std::string pdf_text(const std::string& path) {
        std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
        std::string text;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char piece[4096];
            size_t n;
            while ((n = fread(piece, 1, sizeof piece, p)) > 0) text.append(piece, n);
            ::pclose(p);
        }
        return text;
    }
    std::vector<std::string> spool_files() const { return files_in(spool); }

    int port = 0;
    int client_timeout = 2; // seconds
    std::string spool, printed;
    HWND worker = nullptr, server = nullptr;
    std::vector<HANDLE> processes;
    std::vector<pid_t> pids; // in start order: the worker first
};

} // namespace lpdtest
