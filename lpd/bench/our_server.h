// Our LPD server as the benchmarks run it beside them: a fresh root and desktop in a temporary
// directory, one queue "lp" passing its jobs raw to the platform's file printer (the root's
// "printed" directory, in memory by default), the print worker and the command processor started as
// the panel starts them, and their stop.
#pragma once

#include "server_processes.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace lpdbench {

inline HWND wait_for_window(const char* cls, const char* title) {
    for (int i = 0; i < 500; ++i) {
        if (HWND w = FindWindowA(cls, title)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

struct OurServer {
    std::string dir;
    std::string desktop;
    std::string printed; // the printer's directory when it is in memory
    std::vector<HANDLE> processes;
    HWND worker = nullptr, server = nullptr;

    // A new directory from `pattern` (ending in XXXXXX) holding the root, and the desktop that
    // this process and the programs it starts use; false when it cannot be made. The desktop
    // lies where it does by default, in a runtime directory in memory (its named mappings are
    // files there); the spool and the printer's files are on the disk.
    bool make_root(std::string pattern) {
        if (!::mkdtemp(pattern.data())) return false;
        dir = pattern;
        std::string in_memory = "/dev/shm/lpd-bench-desktop-XXXXXX";
        desktop = ::mkdtemp(in_memory.data()) ? in_memory : dir + "/desktop";
        ::setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
        ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
        ::setenv("KVT_DISPLAY", "headless", 1);
        std::filesystem::create_directories(dir + "/root/c/WINDOWS");
        std::filesystem::create_directories(dir + "/root/c/SPOOL/LP");
        // The printer's files land in memory, as LPRng's lpd prints to /dev/null: neither
        // server's output competes with its spool for the disk (unless the bench is told to).
        std::string printed_in_memory = "/dev/shm/lpd-bench-printed-XXXXXX";
        if (!std::getenv("LPD_BENCH_PRINTED_ON_DISK") && ::mkdtemp(printed_in_memory.data())) {
            printed = printed_in_memory;
            std::filesystem::create_directory_symlink(printed, dir + "/root/printed");
        }
        std::filesystem::create_directories(desktop);
        ::chmod(desktop.c_str(), 0700);
        return true;
    }

    // The settings for `port`, then the worker and the command processor, each once its window
    // shows; false when one of them did not come up.
    bool start(int port) {
        std::ofstream(dir + "/root/c/WINDOWS/KVTPRO.INI")
            << "[LPD Print Server]\nPort=" << port
            << "\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\nPassThru=1\n"
            << "Printer=Default Printer,winspool, [file:printed:]\n";
        if (!launch("LPDPRT32.EXE lp") || !(worker = wait_for_window(LPD_WORKER_CLASS, "lp")))
            return false;
        return launch("LPDCMD32.EXE") && (server = wait_for_window(LPD_SERVER_CLASS, nullptr));
    }

    bool launch(const char* command_line) {
        const HANDLE process = lpdtest::start_process(command_line).handle;
        if (!process) return false;
        processes.push_back(process);
        return true;
    }

    // Stops both programs (ending one that does not stop within five seconds) and removes the
    // directory.
    void stop() {
        if (server) SendMessageA(server, LPD_STOP, 1, 0);
        if (worker) SendMessageA(worker, LPD_STOP, 0, 0);
        for (HANDLE process : processes) {
            if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
            CloseHandle(process);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
        if (!desktop.empty()) std::filesystem::remove_all(desktop);
        if (!printed.empty()) std::filesystem::remove_all(printed);
    }
};

} // namespace lpdbench
