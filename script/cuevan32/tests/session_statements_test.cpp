// The statements over the host stream and the keyboard: which host call each form makes with
// which operands, what lands in the variables, and the forms refused. The expected calls and
// values follow the statements' operand rules (a count is passed as written, a byte array
// pokes up to its first zero byte, an element outside its variable stores nothing).
#include "script_fixture.h"

namespace cuevan::test {
namespace {

struct SessionCase {
    const char* statement;
    const char* stream; // what the host has to give
    std::vector<std::string> calls;
    std::int32_t result; // #r afterwards (77 when the statement gives no value)
};

const SessionCase session_cases[] = {
    {"#r = GETS SESSION $s 80", "beta\rgamma", {"gets 80"}, 0},
    {"#r = GETC SESSION $s[1]", "Z", {"getc"}, 0},
    {"#r = GETC SESSION $s[40]", "Z", {"getc"}, 0},
    {"#r = READ SESSION %b 3", "abcdef", {"read 3 of 4"}, 3},
    {"#r = READ SESSION %b 0", "ab", {"read 0 of 4"}, 2},
    {"#r = WRITE SESSION \"user\\013\"", "", {"poke user\r"}, 0},
    {"#r = PUTS SESSION $s", "", {"poke example"}, 0},
    {"#r = PUTC SESSION 'x'", "", {"poke x"}, 0},
    {"#r = PUTC SESSION $s[0]", "", {"poke e"}, 0},
    {"#r = WRITE SESSION %b 4", "", {"poke hi"}, 0},
    {"#r = WRITE SESSION %b 1", "", {"poke h"}, 0},
    {"PASSTHRU ON", "", {"passthru on"}, 77},
    {"passthru off", "", {"passthru off"}, 77},
    {"SESSION OUT IS HOST", "", {"out host"}, 77},
    {"SESSION IN IS PC", "", {"in pc"}, 77},
};

TEST_F(CuevanScriptTest, SessionStatementsCallTheHost) {
    for (const auto& c : session_cases) {
        host.session_calls.clear();
        host.stream = c.stream;
        ASSERT_EQ(run(std::string("DECLARE #r $s %b[4]\n#r = 77\n$s = \"example\"\n"
                                  "%b[0] = 'h'\n%b[1] = 'i'\n") +
                      c.statement + "\n"),
                  0)
            << c.statement << ": " << only_error();
        EXPECT_EQ(host.session_calls, c.calls) << c.statement;
        EXPECT_EQ(integer("#r"), c.result) << c.statement;
    }
}

TEST_F(CuevanScriptTest, SessionReadsStoreWhatTheyTook) {
    host.stream = "beta\rQxyz";
    ASSERT_EQ(run("DECLARE #r $s $t %b[4]\n$t = \"....\"\n"
                  "#r = GETS SESSION $s 80\nGETC SESSION $t[2]\nREAD SESSION %b 0\n"),
              0)
        << only_error();
    EXPECT_EQ(text("$s"), "beta");
    EXPECT_EQ(text("$t"), "..Q.");
    const ScriptVariable* bytes = interpreter.find_variable("%b");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->bytes.begin(), bytes->bytes.end()), std::string("xyz\0", 4));
}

TEST_F(CuevanScriptTest, SessionStatementsRejectWrongForms) {
    for (const char* statement :
         {"#r = PASSTHRU ON", "PASSTHRU", "SESSION OUT IS DISK", "#r = SESSION IN IS HOST",
          "SESSION OUT HOST", "GETS SESSION #r 5", "READ SESSION $s 2"}) {
        host.errors.clear();
        host.session_calls.clear();
        EXPECT_EQ(run(std::string("DECLARE #r $s\n") + statement + "\n"), 1) << statement;
        EXPECT_EQ(host.errors.size(), 1u) << statement;
        EXPECT_TRUE(host.session_calls.empty()) << statement;
    }
}

} // namespace
} // namespace cuevan::test
