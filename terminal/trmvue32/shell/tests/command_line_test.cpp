// The command line's options and profile argument, in the cases users write them.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using trmvue32::CommandLineArgs;
using trmvue32::ParseCommandLine;

struct Case {
    const char* line;
    const char* profile;
    const char* host;
    const char* term_type;
    const char* port;
};

TEST(CommandLine, OptionsInAnyCaseWithSlashOrDash) {
    const Case cases[] = {
        {"-HOST alpha prod.pqv /port 2323", "prod.pqv", "alpha", "", "2323"},
        {"/Host h /TERMTYPE vt320", "", "h", "vt320", ""},
        {"  a.pqv   b.pqv  ", "b.pqv", "", "", ""}, // a later profile wins
        {"/host alpha /port", "", "alpha", "", ""}, // a value-less option ends it
        {"/port 23 /host", "", "", "", "23"},
        {"C:\\X\\prod.pqv -termtype vt100", "C:\\X\\prod.pqv", "", "vt100", ""},
        {"/hostname x", "x", "", "", ""}, // not an option: a profile
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const CommandLineArgs args = ParseCommandLine(c.line);
        EXPECT_EQ(args.profile, c.profile) << c.line;
        EXPECT_EQ(args.host, c.host) << c.line;
        EXPECT_EQ(args.term_type, c.term_type) << c.line;
        EXPECT_EQ(args.port, c.port) << c.line;
    }
}

TEST(CommandLine, LongValuesAreCutToTheirFields) {
    const std::string host(300, 'h');
    const std::string profile(150, 'p');
    const CommandLineArgs args = ParseCommandLine("/host " + host + " " + profile);
    EXPECT_EQ(args.host.size(), 255u);
    EXPECT_EQ(args.profile.size(), 99u);
}

} // namespace
