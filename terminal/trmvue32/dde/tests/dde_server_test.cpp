// The terminal's DDE server end to end: the program runs inside the test process, connected to
// the real telnet server on loopback with the scripted login, and DDE clients in child
// processes drive it: every kind of execute command with good and bad arguments and the
// ExecRetCode after each, the items read and poked, advise links streaming what the host sent,
// two clients at once and a client that dies in the middle of its conversation; the print and
// capture commands, with capture files of each kind compared byte for byte with what the host
// sent and the host's printer-controller output arriving on the printer unchanged, and on a
// disk that fills up the capture commands' errors.
#include "dde_client.h"
#include "program_steps.h"
#include "telnet_host.h"

#include "app_state.h"
#include "dde_server.h"
#include "print_settings.h"
#include "resource_ids.h"
#include "session_profile.h"
#include "terminal_main.h"

#include "testing/dialog_answer.h"
#include "testing/small_disk.h"
#include "testing/testing.h"

#include "win/dlgs.h"
#include "win/kernel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#ifndef SCRIPTED_LOGIN_PATH
#error "SCRIPTED_LOGIN_PATH names the login program"
#endif

namespace {

using namespace trmvue32;
using dde_test::escape;
using trmvue32_test::dos_path;
using trmvue32_test::TelnetHost;

// What one test may take, all its steps together.
constexpr DWORD kStepsLimitMs = 20000;

// Steps run from the program's own loop.
struct Steps : trmvue32_test::ProgramSteps {
    Steps() : ProgramSteps(kStepsLimitMs) {}
};

constexpr const char* kDdeCaption = "Telnet Termora - DDE";

// A client child process with its script and output file.
class Client {
  public:
    Client(const std::string& name, const std::vector<std::vector<std::string>>& script) {
        dir_ = kvt::testing::root_dir() + "/" + name;
        std::filesystem::create_directories(dir_);
        std::ofstream out(dir_ + "/script");
        for (const auto& line : script) {
            for (std::size_t i = 0; i < line.size(); ++i) out << (i ? "\t" : "") << escape(line[i]);
            out << "\n";
        }
    }
    ~Client() {
        if (pid_ > 0) kvt::testing::wait_child(pid_, std::chrono::seconds(5));
    }
    void start() {
        pid_ = kvt::testing::spawn_child("dde_client", {dir_ + "/script", dir_ + "/out"});
    }
    bool exited() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }
    int wait() {
        const int code = kvt::testing::wait_child(pid_, std::chrono::seconds(20));
        pid_ = -1;
        return code;
    }
    std::vector<std::string> lines() const {
        std::ifstream in(dir_ + "/out");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    bool said(const std::string& line) const {
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }
    std::string marker() const { return dir_ + "/go"; }
    void release() const { std::ofstream(marker()) << "go"; }

  private:
    std::string dir_;
    pid_t pid_ = -1;
};

// The session is up and the host's greeting fed: the terminal has answered its questions.
bool host_answered(const TelnetHost& host) {
    return app().session_open && host.recorded().find("\x1b[2;1R") != std::string::npos;
}

class DdeServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                          "\nPROFILE=C:\\PROFILES\n");
        kvt::testing::write_root_file("c/PROFILES/.keep", "");
        kvt::testing::write_root_file("c/TEMP/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(5));
        // The overwrite question is declined; every other DDE message is acknowledged.
        kvt::testing::answer_dialog(kDdeCaption, [](kvt::testing::DialogAnswer& d) {
            d.press((d.shown().message_box_type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
        });
        kvt::testing::answer_with_button("Host Termra - DDE", IDOK);
        kvt::testing::answer_with_button("Telnet Termora", IDOK);
        profile_ = write_profile();
    }

    // A profile whose settings the command table below reads back.
    static std::string write_profile() {
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "loop");
        set_field_text(p.transport_name, "tnprot");
        set_field_text(p.keyboard_map, "US101.KQV");
        p.lines = 24;
        p.columns = 80;
        p.buffer_lines = 100;
        p.tab_ruler.fill(' ');
        p.tab_ruler[8] = p.tab_ruler[16] = 'T';
        p.mode_word2 = 0x0000; // VT100
        p.emulation = 1;
        p.mode_word3 = 0x0020 | 0x0002 | 0x0004 | 0x0008; // bell, Break, answerback concealed
        p.telnet_word = 0x0001 | 0x0010;                  // receive CR, send CR, remote echo
        p.national_charset = 0;
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/dde.pqv",
                                      std::string(image.begin(), image.end()));
        return "C:\\PROFILES\\dde.pqv";
    }

    // The program on the test's profile, or on the command line given, with the host's port.
    int run(TelnetHost& host, const std::string& command_line = "") {
        steps.start();
        const std::string line = (command_line.empty() ? profile_ : command_line) + " -PORT " +
                                 std::to_string(host.port());
        const int result = TerminalMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.timed_out)
                ADD_FAILURE() << "unanswered " << shown.caption << ": " << shown.message;
        return result;
    }

    // The program runs its session while one client, started once the host has been answered,
    // plays its script; both end cleanly.
    void run_with_client(TelnetHost& host, Client& client) {
        steps.add([&] {
            if (!host_answered(host)) return false;
            client.start();
            return true;
        });
        EXPECT_EQ(run(host), 0);
        EXPECT_EQ(client.wait(), 0);
    }

    static std::vector<std::string> dde_messages(const char* caption = kDdeCaption) {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box && shown.caption == caption) out.push_back(shown.message);
        return out;
    }

    Steps steps;
    std::string profile_;
};

// The print jobs on the default file printer.
std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(kvt::testing::root_dir() + "/printed", ignored))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string pdf_text(const std::string& file) {
    std::string text;
    if (FILE* pipe = popen(("pdftotext '" + file + "' - 2>&1").c_str(), "r")) {
        std::array<char, 512> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    return text;
}

// How many cursor position reports at column 1 the host has had: the data the host sends
// ends with a request for one, so each report says the terminal has fed all of it.
std::size_t reports(const TelnetHost& host) {
    const std::string recorded = host.recorded();
    std::size_t count = 0;
    for (std::size_t at = recorded.find(";1R"); at != std::string::npos;
         at = recorded.find(";1R", at + 1))
        ++count;
    return count;
}

struct Case {
    std::string command;
    std::string result;  // "ack RC" or "nack RC" as the client reports it
    std::string message; // the bad-argument box the command shows, or ""
};

// Expected results follow the command descriptions and the profile written above; "RC" is the
// ExecRetCode value read after the command (an unchanged value repeats the one before).
const std::vector<Case> kCases = {
    {"[BELL(STATE)]", "ack 1", ""},
    {"[bell(off)]", "ack 1", ""},
    {"BELL STATE", "ack 1", ""}, // the state is that of the current copy, not yet changed
    {"[BELL(LOUD)]", "nack 1", "BAD_PARAMETER - Bell parameter"},
    {"[BEEP]", "nack 1", ""},
    {"[DISPLAY_LINES(SET, 300)]", "nack 1", ""},
    {"[DISPLAY_LINES(SET, 48)]", "ack 24", ""},
    {"[DISPLAY_LINES(STATE)]", "ack 24", ""},
    {"[DISPLAY_COLUMNS(SET, 132)]", "ack 80", ""},
    {"[DISPLAY_COLUMNS]", "nack 80", "BAD_PARAMETER - Display Columns parameter"},
    {"[TAB_INTERVAL(SET, 8)]", "ack 9", ""},
    {"[TAB_SET(200)]", "nack 1", ""},
    {"[TAB_SET(17)]", "ack 1", ""},
    {"[TAB_CLEAR(10)]", "ack 0", ""},
    {"[TAB_CLEAR]", "nack 0", "BAD_PARAMETER - TAB_CLEAR"},
    {"[AUTOANSWER(STATE)]", "ack 1", ""},
    {"[AUTOANSWER(SET, 2)]", "nack 1", ""}, // a concealed answerback cannot be made visible
    {"[AUTOANSWER_MESSAGE(hello^M)]", "ack 0", ""},
    {"[AUTOANSWER_MESSAGE(" + std::string(33, 'x') + ")]", "nack 1", ""},
    {"[AUTOANSWER]", "nack 1", "BAD_PARAMETER - ANSWERBACK_MESSAGE parameter"},
    {"[EMULATE(STATE)]", "ack 2", ""},
    {"[EMULATE(SET, 9)]", "nack 1", ""},
    {"[EMULATE(VT220_7BIT)]", "ack 2", ""},
    {"[TELNET_RECVEOL(LF)]", "ack 1", ""},
    {"[TELNET_SENDEOL(SET, 4)]", "nack 1", ""},
    {"[TELNET_CHARSIZE(SET, 9)]", "nack 1", "BAD_PARAMETER - Telnet Char Size parameter"},
    {"[TELNET_CHARSIZE(SET, 7)]", "ack 8", ""},
    {"[TELNET_MODE(STATE)]", "ack 3", ""},
    {"[ECHO(ON)]", "ack 2", ""},
    {"[CURSOR(SET, 5)]", "nack 1", ""},
    {"[CURSOR(STATE)]", "ack 1", ""},
    {"[KEYBOARD_ENTERKEY(SET, 3)]", "nack 1", ""},
    {"[KEYBOARD_ENTERKEY(STATE)]", "ack 2", ""},
    {"[CHARSET(SET, 3)]", "ack 1", ""},
    {"[CHARSET(SET, 40)]", "ack 40", ""},
    {"[HOST]", "nack 40", "BAD_PARAMETER - HOST"},
    {"[HOST(127.0.0.1)]", "ack 40", ""},
    {"[SESSION(other)]", "nack -1", ""}, // this conversation holds the session topic
    {"[SCRIPT_LOGON(C:\\NOPE.CUE)]", "nack -1", ""},
    {"[CURSOR_MOVE(5, 10)]", "ack 0", ""},
    {"[CURSOR_MOVE(5,10)]", "nack 1", ""}, // no blank: no usable column
    {"[SELECT(BLOCK, 1, 1, 24, 80)]", "ack 1", ""},
    {"[SELECT(BLOCK, 25, 1, 24, 80)]", "nack 1", "INVALID_PARAMETER - SELECT (startrow)"},
    {"[SEND(DELCHR)]", "nack 1", ""}, // not in line mode
    {"[SEND(AYT)]", "ack 0", ""},
    {"[SEND(NOTHING)]", "nack 0", "BAD_PARAMETER - Send parameter"},
    {"[PROFILE_SAVE(C:\\PROFILES\\saved.pqv)]", "ack 0", ""},
    {"[PROFILE_SAVE(C:\\TEMP\\evil.pqv)]", "nack 1", "BAD_PARAMETER - ProfileName"},
    {"[PROFILE_SAVE(C:\\PROFILES\\..\\TEMP\\evil.pqv)]", "nack 1", "BAD_PARAMETER - ProfileName"},
    {"[PROFILE_SAVE(DEFAULT)]", "ack 0", ""},
    {"[PROFILE_OPEN]", "nack 1", "BAD_PARAMETER - ProfileName"},
    {"[PROFILE_OPEN(C:\\PROFILES\\saved.pqv)]", "ack 0", ""},
    {"[SCRIPT_ATTACH(10, C:\\PROFILES\\saved.pqv)]", "nack 1",
     "BAD_PARAMETER - ATTACH SCRIPT (key#)"},
    // Each print command is one job on the default (file) printer.
    {"[PRINT_SCREEN]", "ack 1", ""},
    {"[PRINT_BUFFER]", "ack 1", ""},
    {"[PRINT_AREA]", "ack 1", ""}, // the block selected above
    {"[CAPTURE_BUFFER_PRINTER]", "ack 1", ""},
    {"[CAPTURE_SCREEN]", "nack 1", "BAD_PARAMETER - CAPTURE_SCREEN (filename)"},
    {"[CAPTURE_SCREEN(C:\\TEMP\\screen.cap)]", "ack 1", ""},
    // An existing file is overwritten only on Yes (the box is answered with No here).
    {"[CAPTURE_SCREEN(C:\\TEMP\\screen.cap)]", "nack 1",
     "C:\\TEMP\\screen.cap already exists!\nOverWrite file ?"},
    {"[CAPTURE_SCREEN(C:\\NOWHERE\\screen.cap)]", "nack 1",
     "BAD_PARAMETER - CAPTURE_SCREEN (filename)"},
    {"[CAPTURE_BUFFER]", "nack 1", "BAD_PARAMETER - CAPTURE_BUFFER (filename)"},
    {"[CAPTURE_BUFFER(C:\\TEMP\\" + std::string(260, 'b') + ")]", "nack 1",
     "BAD_PARAMETER - CAPTURE_BUFFER (filename)"},
    {"[CAPTURE_BUFFER(C:\\TEMP\\buffer.cap)]", "ack 1", ""},
    {"[CAPTURE_CONTINUOUS(C:\\TEMP\\cont.cap)]", "nack 1",
     "BAD_PARAMETER - CAPTURE_CONTINUOUS (char type)"},
    {"[CAPTURE_CONTINUOUS(C:\\TEMP\\cont.cap, SOME)]", "nack 1",
     "BAD_PARAMETER - CAPTURE_CONTINUOUS (char type)"},
    {"[CAPTURE_CONTINUOUS(C:\\TEMP\\cont.cap, HOST)]", "ack 1", ""},
    {"[CAPTURE_OFF]", "ack 1", ""},
    {"[CAPTURE_FINAL(x.txt, PC, 0)]", "nack 1",
     "INVALID_PARAMETER - CAPTURE_FINAL (number of characters)"},
    {"[CAPTURE_FINAL(C:\\TEMP\\final.cap, PC, 5)]", "ack 0", ""},
    {"[CAPTURE_FINAL(C:\\TEMP\\final.cap, BOGUS, 5)]", "nack 0",
     "BAD_PARAMETER - CAPTURE_FINAL (char type)"},
    {"[CAPTURE_OFF]", "ack 0", ""},
    {"[CAPTURE_FINAL(C:\\TEMP\\final.cap)]", "nack 0", "BAD_PARAMETER - CAPTURE_FINAL (char type)"},
    {"[CAPTURE_FINAL(C:\\TEMP\\final.cap, PC, -3)]", "nack 1",
     "INVALID_PARAMETER - CAPTURE_FINAL (number of characters)"},
    {"[BYPASS_PRINTER_DRIVER(MAYBE)]", "nack 1", "BAD_PARAMETER - Bypass Printer Driver"},
    {"[BYPASS_PRINTER_DRIVER(ON)]", "ack 1", ""},
    {"[TAB_SET(9)]", "ack 1", ""},
    // Refused unread: too long, and brackets that do not close.
    {"[TAB_CLEAR(9)]" + std::string(600, ' '), "nack 1", ""},
    {"[TAB_CLEAR(9]", "nack 1", ""},
    {"[TAB_CLEAR(9)", "nack 1", ""},
    {"[APPLY]", "ack 1", ""},
    {"[DISPLAY_LINES(STATE)]", "ack 48", ""},
    {"[BELL(STATE)]", "ack 2", ""},
};

TEST_F(DdeServerTest, ExecuteCommandsAnswerAndLeaveTheirResult) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    std::vector<std::vector<std::string>> script{{"connect", "loop"}};
    std::vector<std::string> expected{"connect ok"};
    std::vector<std::string> expected_messages;
    for (const Case& c : kCases) {
        script.push_back({"exec", c.command});
        expected.push_back("exec " + c.result);
        if (!c.message.empty()) expected_messages.push_back(c.message);
        // The cursor read back where the command put it (column first, both from 1).
        if (c.command == "[CURSOR_MOVE(5, 10)]") {
            script.push_back({"request", "CursorPos"});
            expected.push_back("request CursorPos 10 5");
        }
    }
    script.push_back({"poke", "HostKeys", "bye\r"});
    expected.push_back("poke ack");
    Client client("table", script);
    run_with_client(host, client);
    const auto lines = client.lines();
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << escape(script[i][1]);
    EXPECT_EQ(dde_messages(), expected_messages);

    // What the commands left in the profile that APPLY made current.
    const SessionProfile& current = app().current;
    EXPECT_EQ(current.lines, 48);
    EXPECT_EQ(current.buffer_lines, 100); // more than 48 already
    EXPECT_EQ(current.columns, 132);
    EXPECT_EQ(current.mode_word3 & 0x0020, 0);
    EXPECT_EQ(current.telnet_word & 0x0007, 0x0002);
    EXPECT_NE(current.telnet_word & 0x0100, 0);
    std::string ruler(current.tab_ruler.begin(), current.tab_ruler.end());
    std::string stops(132, ' ');
    for (int column = 8; column <= 128; column += 8) stops[std::size_t(column - 1)] = 'T';
    stops[16] = 'T';
    stops[8] = 'T';
    EXPECT_EQ(ruler, stops);
    EXPECT_EQ(std::string(current.answerback.data(), 6), std::string("hello\r"));
    // Saved where allowed, and nothing outside the profile directory.
    EXPECT_TRUE(std::filesystem::exists(kvt::testing::root_dir() + "/c/PROFILES/saved.pqv") ||
                std::filesystem::exists(kvt::testing::root_dir() + "/c/PROFILES/SAVED.PQV"));
    EXPECT_FALSE(std::filesystem::exists(kvt::testing::root_dir() + "/c/TEMP/evil.pqv"));
    // Four print jobs, each showing the host's first line; the screen capture is the 24 rows
    // of 80 columns, the buffer capture at least those. (With "line feed moves only" off in
    // this profile, each line feed was printed over the first column as the character 0x0A.)
    const auto jobs = printed_files();
    EXPECT_EQ(jobs.size(), 4u);
    for (const std::string& job : jobs) EXPECT_NE(pdf_text(job).find("eady"), std::string::npos);
    const std::string screen =
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/TEMP/screen.cap");
    EXPECT_EQ(screen.size(), 24u * 82u);
    EXPECT_EQ(screen.substr(0, 82), "\neady" + std::string(75, ' ') + "\r\n") << escape(screen);
    const std::string buffer =
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/TEMP/buffer.cap");
    EXPECT_GE(buffer.size(), screen.size());
    EXPECT_EQ(buffer.size() % 82u, 0u);
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/TEMP/final.cap"), "");
    EXPECT_EQ(host.recorded().find("bye\r") != std::string::npos, true) << escape(host.recorded());
}

// Items read and poked, and the HostData link streaming the pokes' bytes and what the host sent.
TEST_F(DdeServerTest, ItemsAnswerAndHostDataStreamsWhatTheHostSent) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client client("items", {{"connect", "system"},
                            {"request", "SysItems"},
                            {"request", "Topics"},
                            {"request", "Formats"},
                            {"request", "ReturnMessage"},
                            {"request", "Status"},
                            {"disconnect"},
                            {"connect", "loop"},
                            {"request", "HostName"},
                            {"request", "SessionName"},
                            {"request", "sessionstatus"},
                            {"request", "ExecRetCode"},
                            {"request", "HostData"},
                            {"request", "ScriptAttachName3"},
                            {"advise", "FontName"},
                            {"advise", "HostData"},
                            {"advise", "HostData"},
                            {"poke", "ReturnMessage", "x"},
                            {"poke", "HostKeys", std::string("one\x01two\xff\r", 9)},
                            {"poke", "HostKeys", "bye\r"},
                            {"collect", "goodbye\r\n"}});
    run_with_client(host, client);
    const std::vector<std::string> expected{
        "connect ok",
        "request SysItems SysItems\\tTopics\\tReturnMessage\\tStatus\\tFormats\\t",
        "request Topics system\\tC:\\\\PROFILES\\\\dde.pqv\\tloop\\t",
        "request Formats CF_TEXT",
        "request ReturnMessage -",
        "request Status OPEN",
        "disconnected",
        "connect ok",
        "request HostName 127.0.0.1",
        "request SessionName loop",
        "request sessionstatus OPEN",
        "request ExecRetCode 0",
        "request HostData -",
        "request ScriptAttachName3 -",
        "advise fail",
        "advise ok",
        "advise fail", // the same link twice
        "poke nack",
        "poke ack",
        "poke ack",
    };
    const auto lines = client.lines();
    ASSERT_EQ(lines.size(), expected.size() + 1) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    // The pokes arrive at the host byte for byte, and the link carries them and then the
    // host's answer, each byte as it came.
    const std::string poked = std::string("one\x01two\xff\r", 9) + "bye\r";
    const std::string recorded = host.recorded();
    ASSERT_GE(recorded.size(), poked.size());
    EXPECT_EQ(recorded.substr(recorded.size() - poked.size()), poked) << escape(recorded);
    EXPECT_EQ(lines.back(), "collected " + escape(poked + "goodbye\r\n"));
    EXPECT_EQ(dde_messages("Telnet Termora"),
              std::vector<std::string>{
                  "DDEML Error: This Item has already been advised.\n\t\tTransaction ignored."});
}

// A session opened through the Open Session dialog keeps its name through APPLY: the topic
// named after the host stays, and so do its conversation and the window title.
TEST_F(DdeServerTest, ApplyAfterTheOpenSessionDialogKeepsTheSessionName) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    int shown = 0;
    kvt::testing::answer_dialog("#804", [&](kvt::testing::DialogAnswer& dialog) {
        if (++shown == 1) {
            dialog.press(IDOK); // no session name given: the session is named after the host
        } else {
            dialog.press(IDCANCEL);
            PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
        }
    });
    Client client("apply", {{"connect", "127.0.0.1"},
                            {"exec", "[APPLY]"},
                            {"request", "SessionName"},
                            {"hold", kvt::testing::root_dir() + "/apply/go"},
                            {"poke", "HostKeys", "bye\r"}});
    std::string title;
    int topic_in_use = -1;
    steps.add([&] {
        if (!host_answered(host)) return false;
        client.start();
        return true;
    });
    steps.add([&] {
        // The client holds after its request, while its conversation is open.
        if (client.lines().size() < 3) return false;
        std::array<char, 128> text{};
        GetWindowTextA(app().main_window, text.data(), int(text.size()));
        title = text.data();
        topic_in_use = DdeTopicInUse("127.0.0.1");
        client.release();
        return true;
    });
    steps.add([&] {
        if (app().session_open) return false;
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
        return true;
    });
    EXPECT_EQ(run(host, "/host 127.0.0.1"), 0);
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(client.lines(),
              (std::vector<std::string>{"connect ok", "exec ack 0", "request SessionName 127.0.0.1",
                                        "held", "poke ack"}));
    EXPECT_EQ(title, "(01) - 127.0.0.1");
    EXPECT_EQ(topic_in_use, 1);
}

// A client that starts advising SessionStatus hears the session's state at once, not only at
// its next change.
TEST_F(DdeServerTest, SessionStatusIsAdvisedAsSoonAsTheLinkStarts) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client client("status", {{"connect", "loop"},
                             {"advise", "SessionStatus"},
                             {"collect", "OPEN"},
                             {"poke", "HostKeys", "bye\r"}});
    run_with_client(host, client);
    const auto lines = client.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + std::min<std::size_t>(lines.size(), 4)),
              (std::vector<std::string>{"connect ok", "advise ok", "collected OPEN", "poke ack"}));
}

// A long stream through the HostData link, which the receive feed hands over in runs: every
// byte the host sent arrives in order, renditions and controls included, except the NULs that
// end an advised text (a byte at a time drops them the same way).
TEST_F(DdeServerTest, HostDataCarriesALongStreamWhole) {
    std::string sent;
    for (int line = 0; line < 2000; ++line)
        sent += "line " + std::to_string(line) + " \x1b[1mbold\x1b[0m\tx" + std::string(1, '\0') +
                "y\r\n";
    sent += "END-OF-STREAM\r\n";
    const std::string data = kvt::testing::root_dir() + "/sent";
    std::ofstream(data, std::ios::binary) << sent;
    TelnetHost host(SCRIPTED_LOGIN_PATH, data);
    Client client("stream", {{"connect", "loop"},
                             {"advise", "HostData"},
                             {"poke", "HostKeys", "again\r"},
                             {"collect", "END-OF-STREAM\r\n"},
                             {"poke", "HostKeys", "bye\r"}});
    steps.add([&] {
        if (!app().session_open || reports(host) < 1) return false;
        client.start();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(client.wait(), 0);
    std::string expected = "again\r";
    for (char c : sent)
        if (c != '\0') expected += c;
    const auto lines = client.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "collected " + escape(expected));
}

// Two clients at once on the two session topics, each with its own link; the session topic
// in use refuses a new session name, the profile topic does not count for it.
TEST_F(DdeServerTest, TwoClientsAtOnceEachReceiveTheStream) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client first("first", {{"connect", "loop"},
                           {"advise", "HostData"},
                           {"exec", "[SESSION(other)]"},
                           {"hold", kvt::testing::root_dir() + "/first/go"},
                           {"collect", "goodbye\r\n"}});
    Client second("second", {{"connect", "C:\\PROFILES\\dde.pqv"},
                             {"advise", "hostdata"},
                             {"hold", kvt::testing::root_dir() + "/second/go"},
                             {"poke", "HostKeys", "bye\r"},
                             {"collect", "goodbye\r\n"}});
    int conversations = 0, links = 0;
    steps.add([&] {
        if (!host_answered(host)) return false;
        first.start();
        second.start();
        return true;
    });
    steps.add([&] {
        if (!first.said("exec nack -1") || !second.said("advise ok")) return false;
        conversations = DdeConversationCount();
        links = DdeHostDataLinks();
        first.release();
        second.release();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(conversations, 2);
    EXPECT_EQ(links, 2);
    EXPECT_EQ(first.lines().back(), "collected bye\\rgoodbye\\r\\n");
    EXPECT_EQ(second.lines().back(), "collected bye\\rgoodbye\\r\\n");
}

// A client that dies with a link open: its conversation, its topic's count and its link go,
// the script-running flag is cleared, and the session name is free to change again.
TEST_F(DdeServerTest, AClientThatDiesLeavesNothingBehind) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client dying("dying", {{"connect", "loop"},
                           {"advise", "HostData"},
                           {"hold", kvt::testing::root_dir() + "/dying/go"},
                           {"die"}});
    Client after("after", {{"connect", "loop"},
                           {"exec", "[SESSION(renamed)]"},
                           {"disconnect"},
                           {"connect", "C:\\PROFILES\\dde.pqv"},
                           {"exec", "[SESSION(renamed)]"},
                           {"poke", "HostKeys", "bye\r"}});
    int links_before = 0;
    steps.add([&] {
        if (!host_answered(host)) return false;
        app().script_running = true;
        dying.start();
        return true;
    });
    steps.add([&] {
        if (!dying.said("advise ok")) return false;
        links_before = DdeHostDataLinks();
        dying.release();
        return true;
    });
    steps.add([&] {
        if (!dying.exited()) return false;
        return DdeConversationCount() == 0 && DdeHostDataLinks() == 0 && DdeLinkCount() == 0;
    });
    steps.add([&] {
        EXPECT_FALSE(app().script_running);
        EXPECT_EQ(DdeTopicInUse("loop"), 0);
        after.start();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(after.wait(), 0);
    EXPECT_EQ(links_before, 1);
    EXPECT_EQ(after.lines(), (std::vector<std::string>{"connect ok", "exec nack -1", "disconnected",
                                                       "connect ok", "exec ack 0", "poke ack"}));
    EXPECT_EQ(std::string(field_text(app().working.session_name)), "renamed");
}

// A session opened under another name renames its topic: a conversation opened under the old
// name can still execute but no longer reads items (ExecRetCode included, shown as "?"), and
// when it ends the renamed topic is free.
TEST_F(DdeServerTest, RenamedTopicIsFreeOnceItsConversationEnds) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client old_name("old", {{"connect", "loop"},
                            {"hold", kvt::testing::root_dir() + "/old/go"},
                            {"request", "SessionName"},
                            {"exec", "[BELL(STATE)]"},
                            {"disconnect"}});
    Client renamer("renamer", {{"connect", "C:\\PROFILES\\dde.pqv"},
                               {"exec", "[OPEN_SESSION(127.0.0.1, renamed)]"},
                               {"hold", kvt::testing::root_dir() + "/renamer/go"},
                               {"poke", "HostKeys", "bye\r"}});
    int in_use_while_open = -1, in_use_after = -1, conversations_after = -1;
    steps.add([&] {
        if (!host_answered(host)) return false;
        old_name.start();
        return true;
    });
    steps.add([&] {
        if (!old_name.said("connect ok")) return false;
        renamer.start();
        return true;
    });
    steps.add([&] {
        if (!renamer.said("exec ack 0")) return false;
        in_use_while_open = DdeTopicInUse("renamed");
        old_name.release();
        return true;
    });
    steps.add([&] {
        if (!old_name.exited()) return false;
        in_use_after = DdeTopicInUse("renamed");
        conversations_after = DdeConversationCount();
        renamer.release();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(renamer.wait(), 0);
    EXPECT_EQ(old_name.lines(),
              (std::vector<std::string>{"connect ok", "held", "request SessionName -", "exec ack ?",
                                        "disconnected"}));
    EXPECT_EQ(in_use_while_open, 1);
    EXPECT_EQ(in_use_after, 0);
    EXPECT_EQ(conversations_after, 1);
}

// While a client holds the session's name topic, the Setup window keeps the name (its field
// disabled) and Open greyed; while one holds only the profile topic, the name can be edited
// but Open stays greyed (before, both were always free, and a name changed in Setup took the
// topic from under the client's conversation). A profile opened in Setup names the profile
// topic: a client reaches the session by the new profile's path.
TEST_F(DdeServerTest, SetupKeepsTheTopicsAConversationHoldsAndNamesTheProfileOpened) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string other = "C:\\PROFILES\\other.pqv";
    kvt::testing::write_root_file(
        "c/PROFILES/other.pqv",
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/PROFILES/dde.pqv"));
    kvt::testing::answer_dialog("Open Profile", [&](kvt::testing::DialogAnswer& d) {
        d.set_text(edt1, other);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDOK)));
        if (IsWindow(d.hwnd())) d.press(IDCANCEL);
    });
    Client by_name(
        "by_name",
        {{"connect", "loop"}, {"hold", kvt::testing::root_dir() + "/by_name/go"}, {"disconnect"}});
    Client by_profile("by_profile", {{"connect", other},
                                     {"hold", kvt::testing::root_dir() + "/by_profile/go"},
                                     {"disconnect"}});
    // Ends the session whatever the clients before it were told.
    Client ender("ender", {{"connect", "loop"}, {"poke", "HostKeys", "bye\r"}});
    struct Seen {
        bool opened = false, name_enabled = false, open_greyed = false;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    auto look = [&](bool open_other) {
        AppState& a = app();
        SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
        Seen s;
        if (HWND setup = a.setup_window) {
            s.opened = true;
            s.name_enabled = IsWindowEnabled(GetDlgItem(setup, IDC_SESSION_NAME)) != FALSE;
            s.open_greyed =
                (GetMenuState(GetMenu(setup), IDM_SETUP_OPEN, MF_BYCOMMAND) & MF_GRAYED) != 0;
            if (open_other) {
                SendMessageA(setup, WM_COMMAND, IDM_SETUP_OPEN, 0);
                SendMessageA(setup, WM_COMMAND, IDOK, 0);
            } else {
                SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
            }
        }
        seen.push_back(s);
    };
    std::string topic_after_open;
    steps.add([&] {
        if (!host_answered(host)) return false;
        by_name.start();
        return true;
    });
    steps.add([&] {
        if (!by_name.said("connect ok")) return false;
        look(false);
        by_name.release();
        return true;
    });
    steps.add([&] {
        if (!by_name.exited()) return false;
        look(true);
        topic_after_open = DdeProfileTopic();
        by_profile.start();
        return true;
    });
    steps.add([&] {
        if (!by_profile.said("connect ok") && !by_profile.said("connect fail")) return false;
        look(false);
        by_profile.release();
        return true;
    });
    steps.add([&] {
        if (!by_profile.exited()) return false;
        ender.start();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(ender.wait(), 0);
    ASSERT_FALSE(by_profile.lines().empty());
    EXPECT_EQ(by_profile.lines().front(), "connect ok") << topic_after_open;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0] == (Seen{true, false, true})) << "name held";
    EXPECT_TRUE(seen[1] == (Seen{true, true, false})) << "nothing held";
    EXPECT_TRUE(seen[2] == (Seen{true, true, true})) << "profile held";
}

// A profile opened in Setup and then dropped (Cancel, or the window's Close) leaves the
// profile topic named for the profile in force: a client reaches the session by its path.
TEST_F(DdeServerTest, DroppedSetupEditsNameTheProfileTopicBack) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::write_root_file(
        "c/PROFILES/other.pqv",
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/PROFILES/dde.pqv"));
    kvt::testing::answer_dialog("Open Profile", [&](kvt::testing::DialogAnswer& d) {
        d.set_text(edt1, "C:\\PROFILES\\other.pqv");
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(d.hwnd(), IDOK)));
        if (IsWindow(d.hwnd())) d.press(IDCANCEL);
    });
    Client client("back", {{"connect", profile_}, {"disconnect"}});
    Client ender("ender", {{"connect", "loop"}, {"poke", "HostKeys", "bye\r"}});
    std::vector<std::string> topics;
    steps.add([&] {
        if (!host_answered(host)) return false;
        AppState& a = app();
        for (bool by_close : {false, true}) {
            SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
            HWND setup = a.setup_window;
            if (setup == nullptr) continue;
            SendMessageA(setup, WM_COMMAND, IDM_SETUP_OPEN, 0);
            if (by_close)
                SendMessageA(setup, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                SendMessageA(setup, WM_COMMAND, IDCANCEL, 0);
            topics.push_back(DdeProfileTopic());
        }
        client.start();
        return true;
    });
    steps.add([&] {
        if (!client.exited()) return false;
        ender.start();
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(ender.wait(), 0);
    EXPECT_EQ(topics, (std::vector<std::string>{profile_, profile_}));
    ASSERT_FALSE(client.lines().empty());
    EXPECT_EQ(client.lines().front(), "connect ok");
}

// Keys poked to PCkeys are typed as the keyboard would type them; the DisplayData link carries
// them and then the characters the host put on the screen; Copy adds the "Link" format that
// names the service, the profile topic and DisplayData beside the text.
TEST_F(DdeServerTest, PcKeysAreTypedAndDisplayDataStreamsTheScreen) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    Client client("display", {{"connect", "loop"},
                              {"exec", "[SELECT(BLOCK, 1, 1, 1, 5)]"},
                              {"exec", "[COPY]"},
                              {"clipboard", "Link"},
                              {"advise", "DisplayData"},
                              {"poke", "PCkeys", "bye\r"},
                              {"collect", "goodbye"}});
    run_with_client(host, client);
    const auto lines = client.lines();
    ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[3],
              "clipboard Link trmvue32\\x00C:\\\\PROFILES\\\\dde.pqv\\x00Displaydata\\x00")
        << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[5], "poke ack");
    // The poked text first, then the host's answer as it reached the screen.
    EXPECT_EQ(lines[6].rfind("collected bye\\r", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find("goodbye"), std::string::npos) << lines[6];
    // The keys reach the host after the terminal's answers (the login stops reading at "bye",
    // so the CR typed after it may come too late for its record).
    const std::string recorded = host.recorded();
    const std::size_t answers_end = recorded.find("\x1b[2;1R");
    ASSERT_NE(answers_end, std::string::npos) << escape(recorded);
    EXPECT_EQ(recorded.substr(answers_end + 6, 3), "bye") << escape(recorded);
}

// Continuous captures of each kind and a final capture while the host sends the same bytes
// again each time: all characters are the bytes as sent; the host form holds the printed
// characters as received with CR, LF and HT, behind the character-set trace lines that go to
// the file at once; the PC form holds them translated ("[" of the German set is "\xC4" in
// Windows ANSI, as ISO 646-DE and Latin-1 give it). Then continuous printing, started as the
// Print dialog's Continuous starts it, collects the same text until the menu turns it off.
TEST_F(DdeServerTest, CaptureFilesAndContinuousPrintHoldWhatTheHostSent) {
    const std::string sent = "plain\ttab\r\n\x1b[1mbold\x1b[0m\r\n\x1b(K[\x1b(B\r\n\x1b[6n";
    const std::string data = kvt::testing::root_dir() + "/sent";
    std::ofstream(data, std::ios::binary) << sent;
    TelnetHost host(SCRIPTED_LOGIN_PATH, data);
    const std::string dir = kvt::testing::root_dir() + "/kinds";
    std::vector<std::vector<std::string>> script{{"connect", "loop"}};
    const auto capture_round = [&](const std::string& start, int round) {
        script.push_back({"exec", start});
        script.push_back({"poke", "HostKeys", "again\r"});
        script.push_back({"hold", dir + "/fed" + std::to_string(round)});
        script.push_back({"exec", "[CAPTURE_OFF]"});
    };
    capture_round("[CAPTURE_CONTINUOUS(C:\\TEMP\\all.cap, ALL)]", 1);
    capture_round("[CAPTURE_CONTINUOUS(C:\\TEMP\\host.cap, HOST)]", 2);
    capture_round("[CAPTURE_CONTINUOUS(C:\\TEMP\\pc.cap, PC)]", 3);
    capture_round("[CAPTURE_FINAL(C:\\TEMP\\final.cap, ALL, 10)]", 4);
    const std::size_t lines_before_printing = script.size();
    script.push_back({"hold", dir + "/printing"});
    script.push_back({"poke", "HostKeys", "again\r"});
    script.push_back({"hold", dir + "/fed5"});
    script.push_back({"poke", "HostKeys", "bye\r"});
    Client client("kinds", script);
    std::size_t before = 0;
    std::string menu_while_printing, menu_after_printing;
    std::vector<std::string> jobs_while_printing;
    const auto menu_text = [](UINT id) {
        std::array<char, 64> text{};
        GetMenuStringA(app().main_menu, id, text.data(), int(text.size()), MF_BYCOMMAND);
        return std::string(text.data());
    };
    steps.add([&] {
        // The data sent at the start and the greeting each asked for a report.
        if (!app().session_open || reports(host) < 2) return false;
        before = reports(host);
        client.start();
        return true;
    });
    for (int round = 1; round <= 4; ++round)
        steps.add([&, round] {
            if (reports(host) < before + std::size_t(round)) return false;
            std::ofstream(dir + "/fed" + std::to_string(round)) << "go";
            return true;
        });
    steps.add([&] {
        if (client.lines().size() < lines_before_printing) return false;
        trmvue32::PrintArea(3);
        menu_while_printing = menu_text(609);
        std::ofstream(dir + "/printing") << "go";
        return true;
    });
    steps.add([&] {
        if (reports(host) < before + 5) return false;
        jobs_while_printing = printed_files();
        SendMessageA(app().main_window, WM_COMMAND, 609, 0);
        menu_after_printing = menu_text(605);
        std::ofstream(dir + "/fed5") << "go";
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(client.wait(), 0);
    const auto captured = [](const char* name) {
        return kvt::testing::read_file(kvt::testing::root_dir() + "/c/TEMP/" + name);
    };
    EXPECT_EQ(escape(captured("all.cap")), escape(sent));
    // The profile leaves "line feed moves only" off: a line feed is printed as a character
    // (0x0A) and a carriage return done, so both displayable kinds take LF then CR for it.
    EXPECT_EQ(escape(captured("host.cap")),
              escape("\n[Loading G0 with K set]\n\n[Loading G0 with B set]\n"
                     "plain\ttab\r\n\rbold\r\n\r[\r\n\r"));
    EXPECT_EQ(escape(captured("pc.cap")), escape("plain\ttab\r\n\rbold\r\n\r\xC4\r\n\r"));
    EXPECT_EQ(escape(captured("final.cap")), escape(sent.substr(sent.size() - 10)));
    for (const std::string& line : client.lines())
        EXPECT_TRUE(line.rfind("exec ack", 0) == 0 || line == "connect ok" || line == "poke ack" ||
                    line == "held")
            << line;

    EXPECT_EQ(menu_while_printing, "&Continuous Print Off");
    EXPECT_TRUE(jobs_while_printing.empty());
    const auto jobs = printed_files();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string text = pdf_text(jobs[0]);
    EXPECT_NE(text.find("plain"), std::string::npos) << text;
    EXPECT_NE(text.find("bold"), std::string::npos) << text;
    EXPECT_EQ(menu_after_printing, "&Capture...");
}

// On a disk that fills up, a continuous capture stops with a message that names its file and
// the reason, what the disk took kept, and the capture commands answer with an error:
// CAPTURE_OFF (and its result code 1) and CAPTURE_BUFFER, whose buffer the full disk cannot
// take.
TEST_F(DdeServerTest, CaptureCommandsOnAFullDiskAnswerWithAnError) {
    constexpr std::size_t disk_size = 65536;
    kvt::testing::SmallDiskHere disk(kvt::testing::root_dir() + "/c/FULL", disk_size);
    if (!disk.ok()) GTEST_SKIP() << "no mount namespace for the full disk: " << disk.why();
    std::string sent;
    for (int line = 0; sent.size() < 588890; ++line)
        sent += "line " + std::to_string(line) + std::string(70, '.') + "\r\n";
    sent += "\x1b[6n";
    const std::string data = kvt::testing::root_dir() + "/sent";
    std::ofstream(data, std::ios::binary) << sent;
    TelnetHost host(SCRIPTED_LOGIN_PATH, data);
    const std::string fed = kvt::testing::root_dir() + "/fed";
    Client client("full", {{"connect", "loop"},
                           {"exec", "[CAPTURE_CONTINUOUS(C:\\FULL\\cont.cap, ALL)]"},
                           {"poke", "HostKeys", "again\r"},
                           {"hold", fed},
                           {"exec", "[CAPTURE_OFF]"},
                           {"exec", "[CAPTURE_BUFFER(C:\\FULL\\buffer.cap)]"},
                           {"poke", "HostKeys", "bye\r"}});
    std::size_t before = 0;
    steps.add([&] {
        if (!app().session_open || reports(host) < 2) return false;
        before = reports(host);
        client.start();
        return true;
    });
    steps.add([&] {
        if (reports(host) < before + 1) return false;
        std::ofstream(fed) << "go";
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(client.lines(),
              (std::vector<std::string>{"connect ok", "exec ack 0", "poke ack", "held",
                                        "exec nack 1", "exec nack 1", "poke ack"}));
    std::vector<std::string> stopped;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box && shown.message.rfind("Capture stopped", 0) == 0)
            stopped.push_back(shown.message);
    const std::string after = " (the disk is full). What came before is in the file.";
    EXPECT_EQ(stopped, (std::vector<std::string>{
                           "Capture stopped: cannot write C:\\FULL\\cont.cap" + after,
                           "Capture stopped: cannot write C:\\FULL\\buffer.cap" + after}));
    EXPECT_EQ(std::filesystem::file_size(kvt::testing::root_dir() + "/c/FULL/cont.cap"), disk_size)
        << "what the disk took stays in the file";
}

// The host's printer controller: without the bypass flag its characters print as text on the
// printer; with it they arrive on the printer byte for byte, less the sequence that ended it.
TEST_F(DdeServerTest, PrinterControllerOutputReachesThePrinter) {
    const std::string raw = "RAW \x01\x02 bytes\r\n\x1b[1m~\r\n";
    const std::string sent = "\x1b[5i" + raw + "\x1b[4i\r\n\x1b[6n";
    const std::string data = kvt::testing::root_dir() + "/sent";
    std::ofstream(data, std::ios::binary) << sent;
    TelnetHost host(SCRIPTED_LOGIN_PATH, data);
    const std::string dir = kvt::testing::root_dir() + "/controller";
    Client client("controller", {{"connect", "loop"},
                                 {"exec", "[BYPASS_PRINTER_DRIVER(ON)]"},
                                 {"poke", "HostKeys", "again\r"},
                                 {"hold", dir + "/fed"},
                                 {"poke", "HostKeys", "bye\r"}});
    std::size_t before = 0;
    std::vector<std::string> jobs;
    steps.add([&] {
        if (!app().session_open || reports(host) < 2) return false;
        before = reports(host);
        client.start();
        return true;
    });
    steps.add([&] {
        if (reports(host) < before + 1) return false;
        jobs = printed_files();
        std::ofstream(dir + "/fed") << "go";
        return true;
    });
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(client.wait(), 0);
    ASSERT_EQ(jobs.size(), 2u);
    const std::string first = kvt::testing::read_file(jobs[0]);
    const std::string second = kvt::testing::read_file(jobs[1]);
    // The file names sort by job; which one is the raw one is told by its bytes.
    const std::string& text_job = first.rfind("%PDF", 0) == 0 ? jobs[0] : jobs[1];
    const std::string& raw_job = first.rfind("%PDF", 0) == 0 ? second : first;
    EXPECT_NE(pdf_text(text_job).find("RAW"), std::string::npos);
    EXPECT_EQ(escape(raw_job), escape(raw));
}

} // namespace
