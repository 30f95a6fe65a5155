// The library the module tests load: its DllMain counts attaches and detaches in the
// process's environment (which outlives the library), refuses to attach when asked to, and
// appends each detach to a log file when one is named.
#include "win/kernel.h"

#include <cstdio>
#include <cstdlib>

namespace {

LONG attaches_of_this_load = 0;
HMODULE own_module = nullptr;

void count(const char* variable) {
    char text[16] = "0";
    GetEnvironmentVariableA(variable, text, sizeof text);
    wsprintfA(text, "%d", std::atoi(text) + 1);
    SetEnvironmentVariableA(variable, text);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    char flag[4];
    if (reason == DLL_PROCESS_ATTACH) {
        count("KVTTEST_ATTACHES");
        SetEnvironmentVariableA("KVTTEST_ATTACH_RESERVED", reserved ? "1" : "0");
        if (GetEnvironmentVariableA("KVTTEST_FAIL_ATTACH", flag, sizeof flag) > 0) return FALSE;
        ++attaches_of_this_load;
        own_module = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        count("KVTTEST_DETACHES");
        SetEnvironmentVariableA("KVTTEST_DETACH_RESERVED", reserved ? "1" : "0");
        char log[MAX_PATH];
        if (GetEnvironmentVariableA("KVTTEST_DETACH_LOG", log, sizeof log) > 0) {
            if (FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "detach reserved=%d\n", reserved ? 1 : 0);
                std::fclose(f);
            }
        }
    }
    return TRUE;
}

KVT_API LONG WINAPI KvtTestAttachCount(void) {
    return attaches_of_this_load;
}
KVT_API LONG WINAPI KvtTestAdd(LONG a, LONG b) {
    return a + b;
}
KVT_API HMODULE WINAPI KvtTestOwnModule(void) {
    return own_module;
}
}
