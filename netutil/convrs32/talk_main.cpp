// CONVRS32's start: the shell's start-up, the message loop through the accelerators and the
// control bar, and the exit steps.
#include "talk_program.h"

#include "win/kernel.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    if (talk::start_program(instance, command_line, show)) {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (talk::translate_talk_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    talk::finish_program();
    return 0;
}
