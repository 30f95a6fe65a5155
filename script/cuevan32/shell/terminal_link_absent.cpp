// A link that never connects, for builds without the DDE client: every terminal statement
// fails as it does against a terminal that cannot be reached.
#include "terminal_link.h"

namespace cuevan {

TerminalLink::TerminalLink(HWND owner) : owner_(owner) {}
TerminalLink::~TerminalLink() = default;
bool TerminalLink::initialize() {
    return true;
}
bool TerminalLink::connect(std::string_view, std::string_view) {
    MessageBoxA(owner_, "Connection failed", "Script Cuevane", MB_OK | MB_ICONSTOP);
    return false;
}
void TerminalLink::disconnect() {}
TerminalReply TerminalLink::execute(std::string_view) {
    return {};
}
std::string TerminalLink::request(std::string_view) {
    return {};
}
bool TerminalLink::poke(std::string_view) {
    return false;
}
bool TerminalLink::start_advise(std::string_view) {
    return false;
}
void TerminalLink::stop_advise(std::string_view) {}
int TerminalLink::wait_for_text(std::string_view, int, ScriptHost&, RunControl&) {
    return -2;
}
int TerminalLink::get_char(char&, ScriptHost&, RunControl&) {
    return -1;
}
int TerminalLink::get_line(std::string&, std::int32_t, ScriptHost&, RunControl&) {
    return -1;
}
std::int32_t TerminalLink::read_bytes(std::span<std::uint8_t>, std::int32_t, ScriptHost&,
                                      RunControl&) {
    return 0;
}
void TerminalLink::set_passthru(bool) {}
void TerminalLink::set_display_item(bool) {}
void TerminalLink::set_poke_item(bool) {}

} // namespace cuevan
