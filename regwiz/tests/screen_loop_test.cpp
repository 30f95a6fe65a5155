// Whole sequences run headless through the screen loop: a scripted host stands in for the
// screen dialogs and records what was shown; expected orders follow the stack rules
// (Back, Previous, SKIPTO) worked by hand.
#include "files/small_settings.h"
#include "screens/screen_loop.h"
#include "tests/sample_files.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace regwiz;

namespace {

// Each dialog is first recorded in shown and then answered from end_codes, so a test steers the
// loop with one list and reads the resulting order from the other. A screen that opens no dialog
// uses up no code and leaves no entry.
struct ScriptedHost : ScreenLoopHost {
    std::deque<int> end_codes; // consumed one per dialog; 1 (Next) when used up
    std::vector<std::string> shown;
    std::vector<std::string> messages;

    int run_screen_dialog(const std::string& path, std::span<const std::string>) override {
        // C:\P\S1.FRM is recorded as S1: the directory goes here, the four characters of the
        // extension on the next line. A path without a backslash works too, because npos + 1 wraps
        // to 0 and the whole string is kept.
        std::string name = path.substr(path.rfind('\\') + 1);
        shown.push_back(name.substr(0, name.size() - 4));
        // A script need list codes only up to its last special answer; after that the dialogs are
        // left with Next until the sequence ends.
        if (end_codes.empty()) return 1;
        int code = end_codes.front();
        end_codes.pop_front();
        return code;
    }
    void show_message(const std::string& text, const std::string&) override {
        messages.push_back(text);
    }
};

SequenceState state_for(const std::string& dir, const std::string& sequence) {
    SequenceState state;
    state.directories = {dir + "\\", dir, "C:\\PROG"};
    state.sequence_path = dir + "\\" + sequence;
    state.wizard_ini = dir + "\\MARLOWEN.INI";
    return state;
}

// The root's c folder stands for drive C:, so dir P with file P.SEQ becomes C:\P\P.SEQ. Here dir
// comes without the drive, unlike in state_for.
void write_screens(const std::string& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files)
        kvt::testing::write_root_file("c/" + dir + "/" + name, text);
}

} // namespace

TEST(ScreenLoop, TheSampleSequenceRunsWithBackAndItsActionScreen) {
    test::install_samples();
    SequenceState state = state_for(test::sample_dir, "REGISTER.SEQ");
    ScriptedHost host;
    // One code per dialog shown: Next leaves WELCOME, Back leaves USERINFO for WELCOME, two more
    // Nexts lead through USERINFO and the action screen to THANKS, and the last closes it. The
    // action screen takes no code, otherwise the list would run out one dialog early.
    host.end_codes = {1, back_button, 1, 1, 1};
    ScreenLoop loop(state, host, {});
    EXPECT_EQ(loop.run(), 0);
    // The action screen between the details and the closing screen shows nothing.
    EXPECT_EQ(host.shown,
              (std::vector<std::string>{"WELCOME", "USERINFO", "WELCOME", "USERINFO", "THANKS"}));
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // With no services passed in, the FTP check has nothing to say yes and its outcome is written
    // as FAIL.
    EXPECT_EQ(IniFile("C:\\WIZ\\MARLDLG.DAT").read("Defaults", "FTPCHECK"), "FAIL");

    // The same state and host serve a second run. The script is used up by now, so each dialog
    // answers Next, and the only new input is the FTP callback, which must turn the stored FAIL
    // into SUCCESS.
    ScreenLoopServices with_ftp;
    with_ftp.ftp_libraries_present = [] { return true; };
    ScreenLoop again(state, host, with_ftp);
    EXPECT_EQ(again.run(), 0);
    EXPECT_EQ(IniFile("C:\\WIZ\\MARLDLG.DAT").read("Defaults", "FTPCHECK"), "SUCCESS");
}

TEST(ScreenLoop, PreviousAndBackFromTheFirstScreen) {
    std::map<std::string, std::string> files{{"P.SEQ", "[Defaults]\nFirstScreen=S1\n"}};
    // S1 to S4 each name the following screen. S5 names none, so Next ends the sequence there, and
    // its Previous=3 sets how far Back goes.
    for (int i = 1; i <= 5; ++i)
        files["S" + std::to_string(i) + ".FRM"] =
            "[Misc]\n" +
            (i < 5 ? "NextScreen=S" + std::to_string(i + 1) + "\n" : std::string("Previous=3\n"));
    write_screens("P", files);
    SequenceState state = state_for("C:\\P", "P.SEQ");
    ScriptedHost host;
    // Four Nexts reach S5, where Back goes three screens back instead of one: from S5 to S2. The
    // used-up script then answers Next from S2 through S5 again.
    host.end_codes = {1, 1, 1, 1, back_button};
    EXPECT_EQ(ScreenLoop(state, host, {}).run(), 0);
    EXPECT_EQ(host.shown,
              (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S2", "S3", "S4", "S5"}));

    state.previous_sequence = "FIRST.SEQ";
    // Cleared so that the name checked below can only have been set by the coming run.
    state.flow.next_sequence.clear();
    host = {};
    // Next on S1 opens S2, the first Back returns to S1, and the second finds no earlier screen
    // and leaves the sequence.
    host.end_codes = {1, back_button, back_button};
    EXPECT_EQ(ScreenLoop(state, host, {}).run(), 0);
    EXPECT_EQ(host.shown, (std::vector<std::string>{"S1", "S2", "S1"}));
    EXPECT_EQ(state.flow.next_sequence, "FIRST.SEQ")
        << "Back on the first screen returns to the chaining sequence";
}

TEST(ScreenLoop, BadSequencesEndWithAMessageNamingTheFile) {
    // C0, C1 and C2 hold tokens and open no dialog, and the SKIPTO in C2 leads back to C1, so that
    // sequence could spin without user input. D names itself as its next screen and does open
    // dialogs, so it meets the depth limit instead. CUT.FRM breaks off inside the header on its
    // third line.
    write_screens("B", {
                           {"NOFIRST.SEQ", "; nothing\n[Defaults]\nIniFile=X.INI\n"},
                           {"MISSING.SEQ", "[Defaults]\nFirstScreen=A\n"},
                           {"A.FRM", "[Misc]\nNextScreen=NOPE\n"},
                           {"CYCLE.SEQ", "[Defaults]\nFirstScreen=C0\n"},
                           {"C0.FRM", "[Misc]\ntoken=CONNECT\nNextScreen=C1\n"},
                           {"C1.FRM", "[Misc]\ntoken=connect\nNextScreen=C2\n"},
                           {"C2.FRM", "[Misc]\ntoken=CONNECT\n[ONEXIT]\nItem1=x,y,*,SKIPTO,C1\n"},
                           {"DEEP.SEQ", "[Defaults]\nFirstScreen=D\n"},
                           {"D.FRM", "[Misc]\nNextScreen=D\n"},
                           {"TOKEN.SEQ", "[Defaults]\nFirstScreen=T\n"},
                           {"T.FRM", "[Misc]\ntoken=XYZ\n"},
                           {"CUT.SEQ", "[Defaults]\nFirstScreen=CUT\n"},
                           {"CUT.FRM", "[Misc]\nNextScreen=A\n[ONEX"},
                       });
    struct Case {
        const char* sequence;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"NOFIRST.SEQ", -1, "C:\\B\\NOFIRST.SEQ, line 2: Error: 'FirstScreen' not defined"},
        {"MISSING.SEQ", 0, "Cannot find screen file: NOPE"},
        {"CYCLE.SEQ", 0, "C:\\B\\C2.FRM: the sequence cycles through screens that show nothing"},
        {"DEEP.SEQ", 0, "C:\\B\\D.FRM: the sequence goes deeper than 100 screens"},
        {"TOKEN.SEQ", 0, "Invalid Token XYZ in C:\\B\\T.FRM"},
        {"CUT.SEQ", 0,
         "C:\\B\\CUT.FRM, line 3: section header without \"]\" (the file is cut off?)"},
    };
    for (const auto& c : cases) {
        SequenceState state = state_for("C:\\B", c.sequence);
        ScriptedHost host;
        EXPECT_EQ(ScreenLoop(state, host, {}).run(), c.result) << c.sequence;
        // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop
        // before the next line.
        ASSERT_FALSE(host.messages.empty()) << c.sequence;
        EXPECT_EQ(host.messages.back(), c.message);
    }
}

namespace {

// Records the calls the loop makes of the communications library and answers with a
// scripted session result; the archive library lists what the session "brought back".
struct RecordingComms : CommsLibrary {
    // Set before the run. It is both the answer of session_result and the switch that makes
    // send_registration deliver an archive.
    int result = 0;
    std::vector<std::string> calls;
    std::string pin;

    void register_application(const std::string&, bool with) override {
        calls.push_back(with ? "register+sys" : "register");
    }
    bool file_exists(const std::string&) override { return true; }
    std::string resolve_path(const std::string& p) override { return p; }
    std::string comms_ini_file() override { return {}; }
    void write_system_information(const std::string&) override {}
    void show_graphic(HWND, const std::string&) override { calls.push_back("graphic"); }
    int print_form(HWND, const std::string&, const std::string&, int) override { return 0; }
    bool print_was_cancelled(const std::string&) override { return false; }
    void set_screen_option(int) override {}
    std::uintptr_t begin_session(HWND, const std::string&) override {
        calls.push_back("begin");
        // A stale archive of an earlier call must not be taken for this session's.
        kvt::testing::write_root_file("c/S/ACTION.PCA", "stale");
        return 7;
    }
    void end_session() override { calls.push_back("end"); }
    void abort_session() override { calls.push_back("abort"); }
    void send_registration(HWND) override {
        calls.push_back("send");
        // The fresh archive overwrites the stale one from begin_session. For other results the
        // stale file stays on disk, and the loop must leave its content unused.
        if (result == 264) // the session brings back an archive
            kvt::testing::write_root_file("c/S/ACTION.PCA", "archive");
    }
    void send_feedback(HWND, const std::string& bucket) override {
        calls.push_back("feedback " + bucket);
    }
    void run_modem_diagnostics(HWND) override { calls.push_back("diagnostics"); }
    int session_result() override { return result; }
    void store_pin_id(const std::string& p) override { pin = p; }
};

// The list is the same for whatever archive is asked about. Its last member climbs out of the
// target directory, and the loop is expected to report that name to the user.
struct SessionArchive : ArchiveLibrary {
    std::optional<std::vector<ArchiveMember>> list(const std::string&) override {
        return std::vector<ArchiveMember>{
            {"pinid.txt"}, {"pcaid.txt"}, {"ACTION.SEQ"}, {"..\\ESCAPE.INI"}};
    }
    bool extract(const std::string&, const std::vector<std::string>& names,
                 const std::string&) override {
        // Writes just the names the caller asked for. Each file holds its own name as text, except
        // pinid.txt, which holds PIN42; the line ends are there so that the loop has to strip
        // them.
        for (const auto& n : names)
            kvt::testing::write_root_file("c/S/" + n, n == "pinid.txt" ? "PIN42\r\n" : n + "\r\n");
        return true;
    }
};

} // namespace

TEST(ScreenLoop, RegistrationSessionsWriteTheirOutcome) {
    // Written once for all cases, so MARLOWEN.INI carries what the 264 case stored into the later
    // ones. The checks on it therefore sit in the 264 branch alone.
    write_screens("S", {{"S.SEQ", "[Defaults]\nFirstScreen=SEND\n"},
                        {"SEND.FRM", "[Misc]\ntoken=SENDREG\nSaveDatSection=User\n"},
                        {"MARLOWEN.INI", "[Register]\nLOGIN1=me\n"}});
    struct Case {
        int result;
        const char* word;
        const char* reason;
    };
    const Case cases[] = {{264, "SUCCESS", ""},
                          {258, "FAIL", "Already Registered"},
                          {257, "CANCEL", ""},
                          {274, "NOPHONE", ""}};
    for (const auto& c : cases) {
        // Rewritten for each case because a run replaces [Defaults]; Old=1 must be there
        // beforehand for its removal to show.
        kvt::testing::write_root_file("c/S/MARLDLG.DAT",
                                      "[User]\r\nName=Ann\r\n[Defaults]\r\nOld=1\r\n");
        SequenceState state = state_for("C:\\S", "S.SEQ");
        ScriptedHost host;
        RecordingComms comms;
        comms.result = c.result;
        SessionArchive archives;
        ScreenLoopServices services;
        services.comms = &comms;
        services.archives = &archives;
        EXPECT_EQ(ScreenLoop(state, host, services).run(), 0);
        IniFile answers("C:\\S\\MARLDLG.DAT"), wizard_ini("C:\\S\\MARLOWEN.INI");
        EXPECT_EQ(answers.read("Defaults", "SENDREG"), c.word);
        EXPECT_EQ(answers.read("Defaults", "FAILREASON"), c.reason);
        EXPECT_EQ(answers.read("Defaults", "Old"), "")
            << "a registration starts from an empty [Defaults]";
        // The session is closed with end_session for all four results, failures included, and
        // abort_session is not called.
        EXPECT_EQ(comms.calls, (std::vector<std::string>{"begin", "send", "end"}));
        EXPECT_EQ(GetFileAttributesA("C:\\S\\MARLDLG.BKP"), INVALID_FILE_ATTRIBUTES)
            << "the backup is removed";
        // Only a successful session has its archive unpacked: the PIN is handed to the library,
        // the call is noted in the wizard's INI file, ACTION.SEQ becomes the next sequence and the
        // archive is deleted.
        if (c.result == 264) {
            EXPECT_EQ(comms.pin, "PIN42");
            EXPECT_EQ(wizard_ini.read("Defaults", "LastPCA"), "pcaid.txt");
            EXPECT_EQ(wizard_ini.read("Defaults", "LastCall"), TodayAsYYMMDD());
            EXPECT_EQ(wizard_ini.read("Register", "Identity"), "1");
            EXPECT_EQ(state.flow.next_sequence, "ACTION.SEQ");
            EXPECT_EQ(GetFileAttributesA("C:\\S\\ACTION.PCA"), INVALID_FILE_ATTRIBUTES);
            // Exactly one message is expected, about the member that points outside the directory;
            // the other three members unpack silently.
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].find("..\\ESCAPE.INI"), std::string::npos);
        } else {
            // begin_session left a stale ACTION.PCA for this case too, so an empty PIN and an
            // empty next sequence show that it was not unpacked.
            EXPECT_TRUE(comms.pin.empty());
            EXPECT_EQ(state.flow.next_sequence, "");
        }
    }
}

TEST(ScreenLoop, FeedbackGoesToTheBucketAndDiagnosticsRunTheirRules) {
    write_screens(
        "S",
        {{"F.SEQ", "[Defaults]\nFirstScreen=FDBK\n"},
         {"FDBK.FRM", "[Misc]\ntoken=sendfdbk\nNextScreen=DIAG\n"},
         {"DIAG.FRM", "[Misc]\ntoken=MODMDIAG\n[ONINIT]\nItem1=x,y,*,APPENDDAT,Defaults,Runs,I\n"},
         {"MARLOWEN.INI", "[Defaults]\r\nBucket=Sales\r\n"},
         {"MARLDLG.DAT", ""}});
    SequenceState state = state_for("C:\\S", "F.SEQ");
    ScriptedHost host;
    RecordingComms comms;
    // One result serves both sessions, so feedback and diagnostics must each be recorded as
    // CANCEL.
    comms.result = 257;
    ScreenLoopServices services;
    services.comms = &comms;
    EXPECT_EQ(ScreenLoop(state, host, services).run(), 0);
    // Each action screen opens and closes a session of its own, and the bucket name comes from
    // [Defaults] in MARLOWEN.INI.
    EXPECT_EQ(comms.calls, (std::vector<std::string>{"begin", "feedback Sales", "end", "begin",
                                                     "diagnostics", "end"}));
    IniFile answers("C:\\S\\MARLDLG.DAT");
    EXPECT_EQ(answers.read("Defaults", "sendfdbk"), "CANCEL")
        << "the token as the screen file spells it";
    EXPECT_EQ(answers.read("Defaults", "MODMDIAG"), "CANCEL");
    EXPECT_EQ(answers.read("Defaults", "Runs"), "II")
        << "a diagnostics screen runs its ONINIT twice";
}
