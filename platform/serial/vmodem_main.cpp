// vmodem: a virtual modem for trying the suite by hand. It makes the device link, prints the
// platform.ini line that names it, and takes the remote end's orders on standard input.
#include "virtual_modem.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Names match exactly, in lower case; anything else gives nullopt, which main turns into a usage
// failure.
std::optional<kvt::serial::DialOutcome> outcome_named(const std::string& name) {
    using kvt::serial::DialOutcome;
    if (name == "connect") return DialOutcome::Connect;
    if (name == "busy") return DialOutcome::Busy;
    if (name == "nocarrier") return DialOutcome::NoCarrier;
    if (name == "nodialtone") return DialOutcome::NoDialtone;
    if (name == "noanswer") return DialOutcome::NoAnswer;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vmodem DEVICE-LINK [NUMBER=connect|busy|nocarrier|nodialtone|"
                             "noanswer ...]\n"
                             "then type: ring, hangup, send TEXT, quit\n");
        return 2;
    }
    kvt::serial::ModemOptions options;
    for (int i = 2; i < argc; ++i) {
        std::string rule = argv[i];
        // Split at the first equals sign: "5551234=busy" gives the number 5551234 and the outcome
        // Busy. Without a sign there is no outcome, and the rule is refused.
        size_t equals = rule.find('=');
        auto outcome =
            equals == std::string::npos ? std::nullopt : outcome_named(rule.substr(equals + 1));
        if (!outcome) {
            std::fprintf(stderr, "vmodem: bad rule \"%s\"\n", argv[i]);
            return 2;
        }
        // A number named twice keeps its last rule.
        options.numbers[rule.substr(0, equals)] = {*outcome, std::chrono::seconds(2)};
    }
    auto modem = kvt::serial::VirtualModem::start(argv[1], std::move(options));
    if (!modem) {
        std::perror("vmodem");
        return 1;
    }
    std::printf("[Devices]\nCOM1=%s\n", modem->device_path().c_str());
    // Standard output into a pipe is buffered in full, so without the flush a reader would not see
    // these lines while the loop below waits for input.
    std::fflush(stdout);
    std::string line;
    // End of input stops the loop just as "quit" does. Either way main returns normally and the
    // modem's destructor removes the link and the socket.
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line == "ring")
            modem->ring();
        else if (line == "hangup")
            modem->drop_carrier();
        else if (line.starts_with("send "))
            modem->send_remote(line.substr(5) + "\r\n");
        else
            std::fprintf(stderr, "vmodem: ring, hangup, send TEXT or quit\n");
    }
    return 0;
}
