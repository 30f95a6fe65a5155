// The statements that reach the program around the core: terminal execute commands with the
// values made of the terminal's reply, WAITFOR, MESSAGE and STATUS WRITE, and the statements
// that wait on the clock. Expected command texts and values are worked out from the terminal's
// command syntax and the statements' result rules, not taken from a run.
#include "script_fixture.h"

namespace cuevan::test {
namespace {

// `reply` is whether the terminal accepted the command, then its code. `command` is the exact text
// sent, and `result` is #r afterwards, 77 where the statement assigns nothing.
struct TerminalCase {
    const char* statement;
    TerminalReply reply;
    const char* command;
    std::int32_t result;
};

// The usual rule is the code itself when accepted and its negative when refused, so {false, 2}
// gives -2. Some statements narrow this: OPEN SESSION gives only 0 or -1, PASTE turns an accepted
// 7 into 0, and CLOSE SESSION gives 0 even for a refusal. SELECT without a mode sends WP, and its
// #r operand is read before the result is assigned, so 77 goes out.
const TerminalCase terminal_cases[] = {
    {"#r = BELL", {true, 1}, "[BELL(STATE)]", 1},
    {"#r = BELL", {false, 2}, "[BELL(STATE)]", -2},
    {"#r = bell on", {true, 0}, "[BELL(ON)]", 0},
    {"#r = BELL 1 + 2", {true, 0}, "[BELL(SET, 3)]", 0},
    {"#r = KEYBOARD ENTERKEY LF", {false, 1}, "[KEYBOARD_ENTERKEY(LF)]", -1},
    {"#r = NATIONAL TERMINAL TYPE 2", {true, 2}, "[CHARSET(SET, 2)]", 2},
    {"#r = TELNET MODE CHARLOCAL", {true, 0}, "[TELNET_MODE(CHARLOCAL)]", 0},
    {"#r = DISPLAY CURSOR", {true, 1}, "[DISPLAY_CURSOR(STATE)]", 1},
    // A code above 255 keeps all its bits.
    {"#r = DISPLAY COLUMNS", {true, 300}, "[DISPLAY_COLUMNS(STATE)]", 300},
    {"#r = CURSOR OFF", {true, 0}, "[CURSOR(OFF)]", 0},
    {"#r = EMULATE VT220_7BIT", {true, 0}, "[EMULATE(VT220_7BIT)]", 0},
    {"#r = AUTOANSWER", {true, 2}, "[AUTOANSWER(STATE)]", 2},
    {"#r = AUTOANSWER OFF", {true, 2}, "[AUTOANSWER(OFF)]", 2},
    {"#r = AUTOANSWER ON VISIBLE", {true, 4}, "[AUTOANSWER(VISIBLE)]", 4},
    {"#r = autoanswer on hidden", {true, 2}, "[AUTOANSWER(HIDDEN)]", 2},
    {"#r = AUTOANSWER 1 + 3", {false, 1}, "[AUTOANSWER(SET, 4)]", -1},
    {"#r = AUTOANSWER \"id ^M\"", {true, 0}, "[AUTOANSWER_MESSAGE(id ^M)]", 0},
    {"#r = AUTOANSWER $s", {false, 1}, "[AUTOANSWER_MESSAGE(example)]", -1},
    {"AUTOANSWER OFF", {true, 2}, "[AUTOANSWER(OFF)]", 77},
    {"#r = TAB INTERVAL 8", {true, 8}, "[TAB_INTERVAL(SET, 8)]", 8},
    {"#r = COPY", {false, 5}, "[COPY]", -5},
    {"#r = PASTE", {true, 7}, "[PASTE]", 0},
    {"#r = PRINT AREA", {true, 0}, "[PRINT_AREA]", 0},
    {"#r = SEND AYT", {true, 0}, "[SEND(AYT)]", 0},
    {"#r = CAPTURE OFF", {false, 3}, "[CAPTURE_OFF]", -3},
    {"#r = SELECT BLOCK 1 2 3 4", {true, 0}, "[SELECT(BLOCK, 1, 2, 3, 4)]", 0},
    {"#r = SELECT 1 2 #r 4", {true, 0}, "[SELECT(WP, 1, 2, 77, 4)]", 0},
    {"#r = MOVE 2 3", {true, 1}, "[CURSOR_MOVE(2, 3)]", 1},
    {"#r = APPLY", {false, 4}, "[APPLY]", -4},
    {"#r = CLOSE SESSION NOEXIT", {false, 9}, "[CLOSE_SESSION(NOEXIT)]", 0},
    {"#r = FONT \"Courier\"", {true, 1}, "[FONT(Courier)]", 1},
    {"#r = FONT SIZE \"12\"", {false, 2}, "[FONT_SIZE(12)]", -2},
    {"#r = FONT ENLARGE", {true, 3}, "[FONT_ENLARGE]", 3},
    {"#r = PROFILE OPEN DEFAULT", {false, 8}, "[PROFILE_OPEN(DEFAULT)]", -1},
    {"#r = PROFILE OPEN $s", {true, 8}, "[PROFILE_OPEN(example)]", 0},
    {"#r = PROFILE SAVE \"x.qvp\"", {false, 6}, "[PROFILE_SAVE(x.qvp)]", -6},
    {"#r = TAB SET 9", {true, 9}, "[TAB_SET(9)]", 9},
    {"#r = SCRIPT ATTACH 3 \"a.sqv\"", {true, 0}, "[SCRIPT_ATTACH(3, a.sqv)]", 0},
    {"#r = SCRIPT LOGON \"l.sqv\"", {true, 0}, "[SCRIPT_LOGON(l.sqv)]", 0},
    {"#r = CAPTURE FINAL \"f\" HOST 5", {true, 0}, "[CAPTURE_FINAL(f, HOST, 5)]", 0},
    {"#r = CAPTURE CONTINUOUS \"f\" ALL", {true, 0}, "[CAPTURE_CONTINUOUS(f, ALL)]", 0},
    {"#r = CAPTURE SCREEN \"s\"", {false, 1}, "[CAPTURE_SCREEN(s)]", -1},
    {"#r = OPEN SESSION \"h\"", {true, 4}, "[OPEN_SESSION(h,NULL)]", 0},
    {"#r = OPEN SESSION \"h\" \"n\"", {false, 4}, "[OPEN_SESSION(h,n)]", -1},
    {"#r = OPEN SESSION PROFILE \"p\"", {true, 0}, "[OPEN_SESSION_PROFILE(p)]", 0},
    // A refused command is negative whatever its code: a negative code stays whole, and a
    // code of 0 (none set, or left from an earlier command) gives -1.
    {"#r = SCRIPT LOGON \"l.sqv\"", {false, -1}, "[SCRIPT_LOGON(l.sqv)]", -1},
    {"#r = BELL OFF", {false, 0}, "[BELL(OFF)]", -1},
    {"#r = TAB SET 9", {false, -300}, "[TAB_SET(9)]", -300},
    {"#r = MOVE 2 3", {false, 0}, "[CURSOR_MOVE(2, 3)]", -1},
    {"#r = SCRIPT ATTACH 3 \"a.sqv\"", {false, -2}, "[SCRIPT_ATTACH(3, a.sqv)]", -2},
    {"#r = COPY", {false, -1}, "[COPY]", -1},
    {"#r = SEND AYT", {false, 0}, "[SEND(AYT)]", -1},
    {"#r = SELECT 1 2 3 4", {false, -4}, "[SELECT(WP, 1, 2, 3, 4)]", -4},
    {"#r = CAPTURE FINAL \"f\" PC 2", {false, 0}, "[CAPTURE_FINAL(f, PC, 2)]", -1},
    {"#r = OPEN SESSION \"h\"", {false, -3}, "[OPEN_SESSION(h,NULL)]", -1},
    {"TAB CLEAR ALL", {true, 0}, "[TAB_CLEAR(ALL)]", 77},
    {"CLS", {true, 0}, "[CLS]", 77},
    {"SELECT ALL", {true, 0}, "[SELECT_ALL]", 77},
    {"SESSION \"host one\"", {true, 0}, "[SESSION(host one)]", 77},
    {"HOST $s", {true, 0}, "[HOST(example)]", 77},
};

TEST_F(CuevanScriptTest, TerminalCommandsAndTheirValues) {
    for (const auto& c : terminal_cases) {
        // The fixture's host lives through the whole loop, so commands of the previous case must
        // go before the next one runs.
        host.commands.clear();
        host.reply = c.reply;
        ASSERT_EQ(
            run(std::string("DECLARE #r $s\n#r = 77\n$s = \"example\"\n") + c.statement + "\n"), 0)
            << c.statement << ": " << only_error();
        // Comparing the whole list also proves that the statement sent exactly one command.
        EXPECT_EQ(host.commands, std::vector<std::string>{c.command}) << c.statement;
        EXPECT_EQ(integer("#r"), c.result) << c.statement;
    }
}

// Three kinds of refusal are mixed here: a word the statement doesn't take (BELL VT52), an operand
// left out (KEYBOARD, AUTOANSWER ON), and a statement without a value used on the right of an
// assignment (#r = CLS).
TEST_F(CuevanScriptTest, TerminalStatementsRejectWrongForms) {
    for (const char* statement :
         {"BELL VT52", "#r = CLS", "#r = SELECT ALL", "KEYBOARD", "TELNET ECHO",
          "#r = SESSION \"x\"", "#r = TAB CLEAR ALL", "STEP", "#r = STEP ON", "AUTOANSWER ON",
          "AUTOANSWER ON OFF", "AUTOANSWER VISIBLE"}) {
        host.errors.clear();
        host.commands.clear();
        EXPECT_EQ(run(std::string("DECLARE #r\n") + statement + "\n"), 1) << statement;
        EXPECT_EQ(only_error(), std::string("syntax error|Line Number = 2|") + statement);
        // The form is refused before anything reaches the terminal.
        EXPECT_TRUE(host.commands.empty()) << statement;
    }
}

TEST_F(CuevanScriptTest, RequestsFillVariables) {
    // Each item is looked up by name. ProfileName is left out on purpose, so GET PROFILE shows
    // what a missing item does: $p ends up empty and the run goes on.
    host.items = {{"SessionName", "sess"}, {"HostName", "h.example"}, {"ScriptAttachName7", "a7"},
                  {"CursorPos", "12, 5"},  {"FontName", "Fixed"},     {"FontSize", "10"}};
    ASSERT_EQ(run("DECLARE #row #col #bad #g $s $h $a $p $fn $fs\n"
                  "#row = 99\n"
                  "#g = GET SESSION $s\n"
                  "GET HOST $h\n"
                  "GET SCRIPT ATTACH 7 $a\n"
                  "GET PROFILE $p\n"
                  "#bad = GET SCRIPT ATTACH 10 $a\n"
                  "GETCURSOR #row #col\n"
                  "FONT MATRIX $fn $fs\n"),
              0)
        << only_error();
    EXPECT_EQ(text("$s"), "sess");
    EXPECT_EQ(text("$h"), "h.example");
    // The later request for number 10 also names $a; it gives -1 and leaves "a7" in place.
    EXPECT_EQ(text("$a"), "a7");
    EXPECT_EQ(text("$p"), "");
    EXPECT_EQ(integer("#g"), 0);
    EXPECT_EQ(integer("#bad"), -1);
    EXPECT_EQ(integer("#row"), 5) << "the reply's second number is the row";
    EXPECT_EQ(integer("#col"), 12);
    EXPECT_EQ(text("$fn"), "Fixed");
    EXPECT_EQ(text("$fs"), "10");
    // The order is that of the statements. GETCURSOR fills two variables from one request, while
    // FONT MATRIX makes one request for each of its variables.
    EXPECT_EQ(host.requests,
              (std::vector<std::string>{"SessionName", "HostName", "ScriptAttachName7",
                                        "ProfileName", "CursorPos", "FontName", "FontSize"}))
        << "nothing is asked for a digit out of range";
}

TEST_F(CuevanScriptTest, OpenSessionIsRefusedWhileTheSessionIsOpen) {
    // With a session already open the statement gives -1 by itself, without sending OPEN_SESSION.
    host.session_is_open = true;
    ASSERT_EQ(run("DECLARE #r #s\n#r = OPEN SESSION \"h\"\n#s = SESSION STATUS\n"), 0);
    EXPECT_EQ(integer("#r"), -1);
    EXPECT_EQ(integer("#s"), 1);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(CuevanScriptTest, WaitMessageAndStatusGoToTheHost) {
    host.wait_result = -2;
    host.message_result = 6;
    // STRCAT doubles the 200 characters to 400, which WAITFOR answers with -3 without starting a
    // wait. The MESSAGE with the empty $e likewise gives -1 and shows nothing.
    ASSERT_EQ(run("DECLARE #w #long #m #none $e $long\n"
                  "#w = WAITFOR \"login:\" 5\n"
                  "$long = \"" +
                  std::string(200, 'x') +
                  "\"\n"
                  "STRCAT $long $long\n"
                  "#long = WAITFOR $long 5\n"
                  "#m = MESSAGE \"Cap\" \"Text\" YES_NO\n"
                  "#none = MESSAGE \"Cap\" $e OK\n"
                  "STATUS WRITE \"done\"\n"
                  "STATUS WRITE 5 * 3\n"),
              0)
        << only_error();
    // Only the first WAITFOR arrives here, as text and time; its -2 is the host's own result
    // passed through.
    EXPECT_EQ(host.waits, std::vector<std::string>{"login:/5"});
    EXPECT_EQ(integer("#w"), -2);
    EXPECT_EQ(integer("#long"), -3);
    // YES_NO reaches the host as 4.
    EXPECT_EQ(host.messages, std::vector<std::string>{"Cap|Text|4"});
    EXPECT_EQ(integer("#m"), 6);
    EXPECT_EQ(integer("#none"), -1);
    // STATUS WRITE ends each line with CR LF and takes an expression as well as text: 5 * 3 is
    // written as 15.
    EXPECT_EQ(host.status_lines, (std::vector<std::string>{"done\r\n", "15\r\n"}));
}

TEST_F(CuevanScriptTest, WindowStatementsAndPrograms) {
    // Without a terminal window MOVE QV must give -1, while the same statement for CUEVANE still
    // gives 0.
    host.has_terminal = false;
    ASSERT_EQ(run("DECLARE #mq #mc #e #l #t #w #h\n"
                  "MINIMIZE QV\n"
                  "UNHIDE CUEVANE\n"
                  "TRACE ON\n"
                  "STATUS CLEAR\n"
                  "STATUS MAXIMIZE\n"
                  "#mq = MOVE QV 10 20 300 400\n"
                  "#mc = MOVE CUEVANE 1 2 3 4\n"
                  "GET CUEVANE SIZE #l #t #w #h\n"
                  "#e = EXEC MINIMIZE \"prog --flag\"\n"),
              0)
        << only_error();
    // Window numbers: terminal 0, frame 1, trace 2, status 3; actions in declaration order.
    EXPECT_EQ(host.window_actions, (std::vector<std::string>{"0:0", "1:4", "2:5", "3:7", "3:1"}));
    EXPECT_EQ(integer("#mq"), -1) << "no terminal window";
    EXPECT_EQ(integer("#mc"), 0);
    // The host is asked for both moves; the -1 above comes from its answer, not from skipping the
    // call.
    EXPECT_EQ(host.moved, (std::vector<std::string>{"0:10,20,300,400", "1:1,2,3,4"}));
    // Each value takes its own decimal place, 1000 + 200 + 30 + 4, so two swapped variables change
    // the sum.
    EXPECT_EQ(integer("#l") * 1000 + integer("#t") * 100 + integer("#w") * 10 + integer("#h"),
              1234);
    EXPECT_EQ(host.programs, std::vector<std::string>{"prog --flag (minimized)"});
    EXPECT_EQ(integer("#e"), 33);

    // TRACE ON ran above as a plain statement; it is refused here only because it has no value to
    // assign.
    for (const char* wrong : {"TRACE CLEAR", "HIDE TRACE", "STATUS HIDE", "#e = TRACE ON"}) {
        host.errors.clear();
        EXPECT_EQ(run(std::string("DECLARE #e\n") + wrong + "\n"), 1) << wrong;
        EXPECT_EQ(only_error(), std::string("syntax error|Line Number = 2|") + wrong);
    }
}

TEST_F(CuevanScriptTest, InputAsksAndStoresTheAnswer) {
    // `answer` is the dialog's button code and the text typed. `asked` joins title, prompt,
    // buttons, conceal mark, default and the variable's present value with bars; that last field
    // is filled only for YES_NO. OK_CANCEL stores the text for code 3 and for code 4, and "abc"
    // put into an integer becomes -32767. YES_NO stores nothing, so "ignored" leaves #n at 7. An
    // empty $e with YES_NO gives -1 and no dialog.
    struct Case {
        const char* statement;
        InputAnswer answer;
        std::int32_t value;
        const char* asked; // "" when no dialog may be shown
        std::int32_t number;
        const char* text;
    } cases[] = {
        {"#r = INPUT #n \"T\" \"Count\" OK_CANCEL", {3, "abc"}, 3, "T|Count|oc|||", -32767, "s0"},
        {"#r = INPUT #n \"T\" \"Count\" OK_CANCEL \"12\"",
         {4, "-12"},
         4,
         "T|Count|oc||12|",
         -12,
         "s0"},
        {"#r = INPUT $s \"T\" \"Word\" OK_CANCEL CONCEAL", {3, "pw"}, 3, "T|Word|oc|*||", 7, "pw"},
        {"#r = INPUT #n \"T\" \"Keep\" YES_NO", {1, "ignored"}, 1, "T|Keep|yn|||7", 7, "s0"},
        {"#r = INPUT $s \"T\" \"Keep\" YES_NO", {2, ""}, 2, "T|Keep|yn|||s0", 7, "s0"},
        {"#r = INPUT $e \"T\" \"Keep\" YES_NO", {1, ""}, -1, "", 7, "s0"},
    };
    for (const auto& c : cases) {
        host.inputs.clear();
        host.input_answer = c.answer;
        // Known values in #n and $s show in every case that the variable not named by the
        // statement stays as it was.
        ASSERT_EQ(
            run(std::string("DECLARE #r #n $s $e\n#n = 7\n$s = \"s0\"\n") + c.statement + "\n"), 0)
            << c.statement << ": " << only_error();
        EXPECT_EQ(integer("#r"), c.value) << c.statement;
        // An empty `asked` expects an empty list, not a list holding one empty string.
        EXPECT_EQ(host.inputs,
                  *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{})
            << c.statement;
        EXPECT_EQ(integer("#n"), c.number) << c.statement;
        EXPECT_EQ(text("$s"), c.text) << c.statement;
    }
}

TEST_F(CuevanScriptTest, PauseCountsDownAcrossTheTickCountWrap) {
    // A deadline of start + 10000 ms would wrap to 5904, below the present count, and a plain
    // comparison with it would end the pause at once.
    host.ticks = 0xFFFFF000u; // 4096 ms before the 32-bit tick count wraps
    ASSERT_EQ(run("PAUSE 10\n"), 0) << only_error();
    // 10 ms a pump: ten seconds are about a thousand pumps, not one.
    EXPECT_GE(host.pumps, 995);
    EXPECT_LE(host.pumps, 1010);
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "Pausing for 10 more seconds"),
              host.statuses.end());
    // One more status follows "Running" by the time the run returns, so the entry before the last
    // is checked.
    EXPECT_EQ(host.statuses[host.statuses.size() - 2], "Running") << "the status is put back";
}

TEST_F(CuevanScriptTest, PauseOfOneSecondWaitsASecondAndZeroMakesOnePass) {
    ASSERT_EQ(run("PAUSE 1\n"), 0);
    // At 10 ms a pump, one second is 100 pumps.
    EXPECT_GE(host.pumps, 100);
    // The counter runs on across runs of the same fixture, so it is reset before the second
    // script.
    host.pumps = 0;
    ASSERT_EQ(run("PAUSE 0\n"), 0);
    EXPECT_LE(host.pumps, 3) << "line read, one pass, end of file";
}

TEST_F(CuevanScriptTest, PauseButtonFreezesTheCountdown) {
    // The button is held from pump 100 to pump 10100, which is 10000 pumps or 100 seconds. One
    // second of the pause is used up before it, so about 900 pumps must follow the release, ending
    // near 11000. Had the held time counted, the run would end soon after the release and miss the
    // 10900 limit.
    host.on_pump = [this](RecordingHost& h) {
        if (h.pumps == 100) control.paused = true;
        if (h.pumps == 10100) control.paused = false;
    };
    ASSERT_EQ(run("PAUSE 10\n"), 0);
    EXPECT_GE(host.pumps, 10900) << "the held 100 s did not count";
}

TEST_F(CuevanScriptTest, SuspendAndDayOfWeek) {
    // The time is hour, minute and day of the week: 10:30 on day 3.
    host.time = {10, 30, 3};
    // The clock stands still until pump 50, then jumps to 10:45, so only the last SUSPEND has to
    // wait. 9:00 and 10:15 are already past, and a past time returns at once instead of waiting
    // for the next day.
    host.on_pump = [](RecordingHost& h) {
        if (h.pumps == 50) h.time.minute = 45;
    };
    ASSERT_EQ(run("DECLARE #d\nSUSPEND 9 0\nSUSPEND 10 15\n#d = DOW\nSUSPEND 10 45\n"), 0);
    EXPECT_EQ(integer("#d"), 3);
    EXPECT_GE(host.pumps, 50) << "the last SUSPEND waited for its minute";
    EXPECT_LE(host.pumps, 60) << "the first two returned at once";
}

TEST_F(CuevanScriptTest, CancelEndsAWait) {
    // The stop request comes at pump 20 of a pause that would otherwise take a hundred million
    // pumps.
    host.on_pump = [this](RecordingHost& h) {
        if (h.pumps == 20) control.stop_requested = true;
    };
    // A cancelled run returns 0, not the 1 of a script error, and the statement after the pause is
    // not reached, so #a keeps 0.
    ASSERT_EQ(run("DECLARE #a\nPAUSE 1000000\n#a = 1\n"), 0);
    EXPECT_EQ(integer("#a"), 0);
    EXPECT_LT(host.pumps, 30);
}

} // namespace
} // namespace cuevan::test
