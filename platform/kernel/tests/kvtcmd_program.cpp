// The program the process tests start: writes what it was given (its command line, the
// part WinMain gets, the show command) to kvtcmd.out in the root (whole, through a rename),
// and exits with the code
// that "/exit:N" names, or waits when told "/wait".
#include "win/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return 0;
}
