// The script processor's one per-process state: its modules, its windows, the texts of its
// command line, the flags the panel and the running script share, and the clean-up flag.
#pragma once

#include "script_host.h"

#include "win/user.h"

#include <string>

namespace cuevan {

class TerminalLink;

enum class Arrangement { tile = 0, vertical_split = 1, cascade = 2 };

struct ScriptProcessorState {
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr; // the language library, or the program itself
    bool ctl3d_loaded = false;

    HWND frame = nullptr;
    HWND mdi_client = nullptr;
    HWND panel = nullptr;
    HWND panel_separator = nullptr;
    HWND trace = nullptr;
    HWND status = nullptr;
    HFONT trace_font = nullptr;
    HFONT status_font = nullptr;
    bool trace_open = false;
    bool status_open = false;
    int panel_height = 20; // the panel's window height + 1, once it exists
    int panel_width = 0;
    Arrangement arrangement = Arrangement::tile;
    HACCEL accelerators = nullptr;

    std::string script_path; // the four texts of the command line, cut to their limits
    std::string service;
    std::string topic;
    std::string window_text;
    HWND terminal_window = nullptr;
    bool has_terminal_handle = false;
    bool from_command_line = false;

    TerminalLink* link = nullptr; // the DDE conversation of a command-line run

    RunControl control;
    bool script_running = false; // between RunScript's start and its end
    bool cleaned_up = false;
};

ScriptProcessorState& processor();

// A string of the resource module (empty when it is missing).
std::string LoadText(UINT id);

} // namespace cuevan
