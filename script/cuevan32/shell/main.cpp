// CUEVAN32: the script processor.
#include "cuevan_main.h"

#include "win/kernel/process.h"

// Hands the process's start arguments to CuevanMain and returns its exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    return cuevan::CuevanMain(instance, previous, command_line, show_command);
}
