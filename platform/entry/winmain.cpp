// The layer's main: calls the program's WinMain with its module, the command line after
// the program name and the show command its parent asked for, then ends the process with
// WinMain's result. The kernel took the command line and the show command from the
// environment when it was loaded, before any library's DllMain ran.
#include "process_startup.h"

#include "win/kernel/module.h"
#include "win/kernel/process.h"

namespace {
constexpr int show_default = 10; // SW_SHOWDEFAULT: the parent asked for nothing
}

int main() {
    int show = kvt::startup_show_command();
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, kvt::command_line_tail(),
                         show >= 0 ? show : show_default);
    ExitProcess(UINT(result));
}
