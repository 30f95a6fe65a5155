// The terminal program as a child process of the link's tests: the real program, started with
// a profile and the port of the test's telnet server, its own boxes answered.
#include "terminal_main.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

KVT_CHILD_MAIN(terminal) {
    if (args.size() < 2) return 2;
    kvt::testing::set_unanswered_limit(std::chrono::seconds(3));
    for (const char* caption : {"Telnet Termora - DDE", "Host Termra - DDE", "Telnet Termora"})
        kvt::testing::answer_with_button(caption, IDOK);
    const std::string command_line = args[0] + " -PORT " + args[1];
    return trmvue32::TerminalMain(GetModuleHandleA(nullptr), nullptr, command_line.c_str(),
                                  SW_SHOW);
}
