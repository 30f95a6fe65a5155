// What the communications library keeps between calls: the registered application, the
// session's answer file and outcome, and where status messages go.
#pragma once

#include "mrlwn32.h"

#include <string>

namespace mrlwn32 {

struct Application {
    HINSTANCE instance = nullptr;
    std::string wizard_ini;
    std::string name = "Registration";
    WORD flags = 0;
    bool with_system_info() const { return (flags & 0x0090) == 0x0090; }
};

struct SessionState {
    bool open = false;
    std::string answers;
    int result = mrl_failed;
    bool abort = false;
    int screen_option = 0;
    HWND status_window = nullptr;
    UINT status_message = 0;
    std::string pin_id;
    bool print_cancelled = false;
};

Application& application();
SessionState& session();

// The communications INI file's path (in the Windows directory).
const std::string& comms_ini();
std::string comms_setting(const char* section, const char* key, const char* fallback);

// A status message to the window named by ordinal 185, if any; sent, so the text may be
// a temporary.
void status(int index, const std::string& text = {});

// The system information, as "sysinfo.ini" [System] holds it, written into an INI file.
bool write_system_section(const std::string& ini_file);

} // namespace mrlwn32
