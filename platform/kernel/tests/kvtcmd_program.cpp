// The program the process tests start: writes what it was given (its command line, the
// part WinMain gets, the show command) to kvtcmd.out in the root (whole, through a rename),
// and exits with the code
// that "/exit:N" names, or waits when told "/wait". "/starter" starts a second copy with
// "/outlive:PID", writes its pid to starter.out and ends at once; the copy waits (bounded) until
// its starter is gone, then ends through an exit handler that writes outlived.out.
#include "win/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

char outlived_path[MAX_PATH + 16];

void note_exit_handler_ran() {
    if (FILE* f = std::fopen(outlived_path, "w")) std::fclose(f);
}

// Starts the copy that outlives this process and leaves its pid for the test.
void start_outliving_copy(const char* root) {
    char line[64];
    wsprintfA(line, "KVTCMDTEST.EXE /outlive:%lu",
              static_cast<unsigned long>(GetCurrentProcessId()));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    char path[MAX_PATH + 16];
    wsprintfA(path, "%s/starter.part", root);
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lu\n", static_cast<unsigned long>(pi.dwProcessId));
        std::fclose(f);
        char done[MAX_PATH + 16];
        wsprintfA(done, "%s/starter.out", root);
        std::rename(path, done);
    }
}

void wait_for_starter_to_end(const char* root, pid_t starter) {
    wsprintfA(outlived_path, "%s/outlived.out", root);
    std::atexit(note_exit_handler_ran);
    for (int i = 0; i < 4000 && ::getppid() == starter; ++i) Sleep(5);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_tail, int show) {
    char root[MAX_PATH] = "";
    GetEnvironmentVariableA("KVT_ROOT", root, sizeof root);
    char path[MAX_PATH + 16], partial[MAX_PATH + 16];
    wsprintfA(path, "%s/kvtcmd.out", root);
    wsprintfA(partial, "%s/kvtcmd.part", root);
    char unused[4];
    bool inherited = GetEnvironmentVariableA("KVT_CMDLINE", unused, sizeof unused) > 0 ||
                     GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (FILE* f = std::fopen(partial, "w")) {
        std::fprintf(f, "line=%s\ntail=%s\nshow=%d\nprevious=%d\ninherited=%d\nmodule=%d\n",
                     GetCommandLineA(), command_tail, show, previous != nullptr, inherited,
                     instance == GetModuleHandleA(nullptr));
        std::fclose(f);
        std::rename(partial, path);
    }
    if (const char* exit = std::strstr(command_tail, "/exit:"))
        return int(std::strtoul(exit + 6, nullptr, 10));
    if (std::strstr(command_tail, "/wait")) Sleep(30000);
    if (std::strstr(command_tail, "/starter")) start_outliving_copy(root);
    if (const char* outlive = std::strstr(command_tail, "/outlive:"))
        wait_for_starter_to_end(root, pid_t(std::strtol(outlive + 9, nullptr, 10)));
    return 0;
}
