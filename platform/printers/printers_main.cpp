// The printer window's start: the command line names the printer whose queue opens at once
// (`printers [PRINTER]`), then the message loop through the accelerators and dialog keys.
#include "printer_window.h"

#include "win/kernel.h"

#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    std::string printer = command_line ? command_line : "";
    while (!printer.empty() && printer.back() == ' ') printer.pop_back();
    while (!printer.empty() && printer.front() == ' ') printer.erase(printer.begin());
    // A name with blanks comes quoted ("LPT2 Printer").
    if (printer.size() >= 2 && printer.front() == '"' && printer.back() == '"')
        printer = printer.substr(1, printer.size() - 2);
    if (!kvt::printers::create_printer_window(instance, show, printer)) return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (kvt::printers::translate_printer_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
