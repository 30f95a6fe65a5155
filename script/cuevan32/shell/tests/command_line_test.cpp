// The command line as the terminal writes it (checked against the terminal's own writer,
// ScriptLaunchCommandLine, whose format is "<len> <text>" three times and the handle), and
// the settings value reader.
#include "command_line.h"

#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cuevan::ParseScriptCommandLine;
using cuevan::ScriptCommandLine;

struct LineCase {
    const char* line;
    int count;
    const char* script;
    const char* service;
    const char* topic;
    const char* window;
};

TEST(ScriptCommandLine, TextsAreTakenByTheirLengths) {
    const LineCase cases[] = {
        {"", 0, "", "", "", ""},
        // What the terminal writes for a session named by a profile path.
        {"12 C:\\LOGON.SQV 8 trmvue32 17 C:\\PROFILES\\a.pqv 4097", 4, "C:\\LOGON.SQV", "trmvue32",
         "C:\\PROFILES\\a.pqv", "4097"},
        // Blanks inside a text pass unchanged because the length covers them.
        {"17 C:\\My Scripts\\a b 8 trmvue32 9 my host 1 12", 4, "C:\\My Scripts\\a b", "trmvue32",
         "my host 1", "12"},
        {"7 x y.sqv", 1, "x y.sqv", "", "", ""},
        {"7 x y.sqv 8 trmvue32", 2, "x y.sqv", "trmvue32", "", ""},
        {"7 x y.sqv 8 trmvue32 3 abc", 3, "x y.sqv", "trmvue32", "abc", ""},
        // A length past the end takes what is there; a length without digits counts 0, so
        // the rest is read as the next text.
        {"40 short", 1, "short", "", "", ""},
        {"abc def", 2, "", "", "", ""},
        {"5", 1, "", "", "", ""},
    };
    for (const LineCase& c : cases) {
        ScriptCommandLine texts;
        EXPECT_EQ(ParseScriptCommandLine(c.line, texts), c.count) << c.line;
        EXPECT_EQ(texts.script_path, c.script) << c.line;
        EXPECT_EQ(texts.service, c.service) << c.line;
        EXPECT_EQ(texts.topic, c.topic) << c.line;
        EXPECT_EQ(texts.window_text, c.window) << c.line;
    }
}

TEST(ScriptCommandLine, LongTextsAreCutToTheirLimits) {
    const std::string path(300, 'p');
    const std::string line = "300 " + path + " 1 s 1 t 12345678901234567890";
    ScriptCommandLine texts;
    ASSERT_EQ(ParseScriptCommandLine(line, texts), 4);
    EXPECT_EQ(texts.script_path, std::string(255, 'p'));
    EXPECT_EQ(texts.service, "s");
    EXPECT_EQ(texts.topic, "t");
    EXPECT_EQ(texts.window_text, "123456789012345");
    // A huge length neither overflows nor reads past the line.
    ASSERT_EQ(ParseScriptCommandLine("99999999999999999999999 abc", texts), 1);
    EXPECT_EQ(texts.script_path, "abc");
}

TEST(ReadWindowsIniValue, DropsCommentsAndTrailingBlanks) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[ScriptCuevane]\nSQVDIR=C:\\SCRIPTS   ; where they live\n"
                                  "Blank=   ; nothing\nEmpty=\n");
    char buffer[64];
    EXPECT_EQ(cuevan::ReadWindowsIniValue("KVTPRO.INI", "ScriptCuevane", "SQVDIR", "*.SQV", buffer,
                                          sizeof buffer),
              1);
    EXPECT_STREQ(buffer, "C:\\SCRIPTS");
    EXPECT_EQ(cuevan::ReadWindowsIniValue("KVTPRO.INI", "ScriptCuevane", "Blank", "*.SQV", buffer,
                                          sizeof buffer),
              0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(cuevan::ReadWindowsIniValue("KVTPRO.INI", "ScriptCuevane", "Missing", "*.SQV", buffer,
                                          sizeof buffer),
              1);
    EXPECT_STREQ(buffer, "*.SQV");
    EXPECT_EQ(cuevan::ReadWindowsIniValue("KVTPRO.INI", "ScriptCuevane", "Empty", "", buffer,
                                          sizeof buffer),
              0);
}

} // namespace
