// REGWIZ's entry: the wizard runs on the command line it was given.
#include "wizard_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    return regwiz::run_wizard(instance, command_line ? command_line : "");
}
