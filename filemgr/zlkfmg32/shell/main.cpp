// ZLKFMG32: the two-pane file manager.
#include "shell.h"

// Runs the program and returns its result; a failed start returns 0 and skips FileManagerFinish.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
    if (!FileManagerStart(instance, command_line, show_command)) return 0;
    const int result = FileManagerRun();
    FileManagerFinish();
    return result;
}
