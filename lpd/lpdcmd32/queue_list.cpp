// The private command 6: the server's queues and their printer types, from the Aliases key,
// sent in pieces of a little over 924 bytes.
#include "commands.h"

#include "kvtut32.h"
#include "lpdcom32.h"

#include <array>
#include <cstring>
#include <string>

namespace lpdcmd32 {
namespace {

constexpr size_t piece_threshold = 924;

// The printer type is the text before the first comma: queue "lp" with "Laser,LPT1:" gives "lp:",
// then " Printer Type = Laser". Without a comma only the queue's line is sent.
std::string entry_for(const std::string& queue) {
    std::array<char, 256> printer{};
    GetProfileStringKVT(queue.c_str(), "Printer", "", printer.data(), int(printer.size()), 0, 0);
    const char* comma = std::strchr(printer.data(), ',');
    if (!comma) return queue + ":\n";
    return queue +
           ":\n Printer Type = " + std::string(printer.data(), size_t(comma - printer.data())) +
           "\n";
}

} // namespace

void send_queue_list(Connection& connection) {
    std::array<char, 1024> aliases{};
    GetProfileStringKVT(LPD_PANEL_SECTION, "Aliases", "", aliases.data(), int(aliases.size()), 0,
                        0);
    std::string names = aliases.data();
    // A list of nothing but blanks and commas counts as empty and is answered with a single 1;
    // otherwise a 0 goes ahead of the text.
    if (names.find_first_not_of(" ,") == std::string::npos) {
        connection.send_byte(1);
        return;
    }
    if (!connection.send_byte(0)) return;
    std::string block;
    size_t at = 0;
    while ((at = names.find_first_not_of(" ,", at)) != std::string::npos) {
        size_t end = names.find_first_of(" ,", at);
        std::string queue = names.substr(at, end == std::string::npos ? end : end - at);
        // After the last name this is npos, from which the next search finds nothing, so the loop
        // ends.
        at = end;
        block += entry_for(queue);
        // Checked only after a whole entry is added, so no entry is split between pieces: 920
        // bytes plus an entry of 40 go out as 960.
        if (block.size() > piece_threshold) {
            if (!connection.send_text(block)) return;
            block.clear();
        }
    }
    if (!block.empty()) connection.send_text(block);
}

} // namespace lpdcmd32
