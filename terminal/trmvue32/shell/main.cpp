// TRMVUE32: the terminal program.
#include "terminal_main.h"

#include "win/kernel/process.h"

// Enters the program by handing WinMain's four arguments unchanged to TerminalMain.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    return trmvue32::TerminalMain(instance, previous, command_line, show_command);
}
