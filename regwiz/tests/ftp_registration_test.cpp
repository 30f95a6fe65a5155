// Internet registration against Debian's vsftpd on loopback, through the wizard's own FTP
// library: the file that reaches the server is compared byte for byte with the answer file,
// and the FTPREG screen's keys and status lines with what the upload reported.
#include "bindings/ftp_registration.h"
#include "bindings/ftp_status.h"
#include "screens/screen_dialog.h"
#include "vsftpd_peer.h"

#include "testing/dialog_answer.h"
#include "testing/test_ports.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace regwiz;
using kvt::testing::DialogAnswer;

namespace {

// CR LF line ends and bytes above 127 must arrive unchanged.
constexpr const char* answers_text =
    "[Defaults]\r\nName=J\xc3\xb8rgen Smith\r\nCompany=Smith & Sons\r\n[System]\r\nCPU=486\r\n";

// The wizard's directory holds its own libraries; the suite's (the sockets library among
// them) lie one directory up, where the suite's library path names them.
struct SuiteLibraryPath : ::testing::Environment {
    // Runs before the first test. The path goes from the test program to its directory and then
    // one level up; the final 1 makes setenv replace a value that is already set.
    void SetUp() override {
        auto suite = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        setenv("KVT_LIBPATH", suite.c_str(), 1);
    }
};
// The initializer of this variable does the registering, before main starts the tests. GoogleTest
// deletes the object itself, so nothing here may delete it.
const auto* const suite_library_path =
    ::testing::AddGlobalTestEnvironment(new SuiteLibraryPath); // owned by GoogleTest

// Global because the upload takes a plain function pointer, which cannot carry a vector along. A
// test that uploads directly clears it first, or it would see the lines of an earlier upload.
std::vector<std::string> lines;
void record_line(const char* line) {
    lines.emplace_back(line);
}

std::string server_for(const ftp_test::VsftpdPeer& peer) {
    return "127.0.0.1:" + std::to_string(peer.port()) + "/incoming";
}

// The marker text makes a file that never arrived show up as such in the failed comparison.
std::string uploaded(const ftp_test::VsftpdPeer& peer, const char* name) {
    auto path = std::filesystem::path(peer.root()) / "incoming" / name;
    return std::filesystem::exists(path) ? kvt::testing::read_file(path.string()) : "(missing)";
}

// The title must stay equal to the one run_ftp_screen waits for, and the status field must keep id
// 20, from which that function reads the text.
constexpr const char* ftp_screen =
    "[Misc]\r\nTitle=Internet Registration\r\nWidth=220\r\nHeight=120\r\ntoken=FTPREG\r\n"
    "[Field Profile]\r\n"
    "Field1=Status,FTPSTAT,20,5,5,210,80\r\n"
    "Field2=Next >,DEFPUSHBUTTON,1,160,100,50,14\r\n";

// The answer file is not named here; the tests put it into C:\D, the directory given three times
// below. The server's address comes from the INI file passed in.
SequenceState ftp_state(const std::string& comms_ini) {
    SequenceState state;
    state.directories = {"C:\\D\\", "C:\\D", "C:\\D"};
    state.wizard_ini = "C:\\D\\MARLOWEN.INI";
    state.comms_ini = comms_ini;
    state.login1 = "AB1234";
    state.ftp_mode = true;
    return state;
}

// Runs the FTPREG screen, driving its two timer steps at once; the status list's text.
std::string run_ftp_screen(SequenceState& state, int& end_code) {
    std::string shown;
    // The answer has to be set up before the screen runs, because run_screen_dialog returns only
    // when the screen has ended.
    kvt::testing::answer_dialog("Internet Registration", [&](DialogAnswer& a) {
        // The upload step, then the step that ends the screen.
        SendMessageA(a.hwnd(), WM_TIMER, ftp_timer, 0);
        // SendMessage returns after the timer step has been handled, so the status text is
        // complete here. The next step is posted instead of sent: it waits in the queue until this
        // callback is done, and the dialog does not end underneath it.
        shown = a.text(20);
        PostMessageA(a.hwnd(), WM_TIMER, ftp_timer, 0);
    });
    AutomaticIds ids;
    end_code = run_screen_dialog(nullptr, "C:\\D\\FTPREG.FRM", state, ids, {});
    return shown;
}

} // namespace

TEST(FtpRegistration, TheAnswerFileReachesTheServerByteForByte) {
    ftp_test::VsftpdPeer peer(kvt::testing::root_dir());
    if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", answers_text);
    lines.clear();
    // "AB1234" is passed as the password, and the loop below searches the status lines for the
    // same text.
    int result = FtpRegisterUpload(server_for(peer), "anonymous", "AB1234", "C:\\D\\MARLDLG.DAT",
                                   record_line);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(uploaded(peer, "MARLDLG.DAT"), answers_text);
    EXPECT_TRUE(FtpLibrariesPresent());
    bool password_shown = false, stored = false;
    // The flags collect over all lines: one line with the password is enough to fail the test, and
    // one line equal to the STOR command is enough to prove the transfer was requested.
    for (const auto& line : lines) {
        password_shown |= line.find("AB1234") != std::string::npos;
        stored |= line == "> STOR MARLDLG.DAT";
    }
    EXPECT_FALSE(password_shown) << "the password is masked in the status lines";
    EXPECT_TRUE(stored);
}

TEST(FtpRegistration, FailuresComeBackAsCodes) {
    const kvt::testing::RefusedPort refusing;
    const std::uint16_t closed_port = refusing.port();
    // The answer file exists for each case, so a missing file cannot be what causes the failures.
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", answers_text);
    struct Case {
        std::string server;
        const char* library;
        int expected;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(closed_port), ftp_library_name, 0x1006}, // refused
        {"127.0.0.1", "nosuchftp.dll", ftp_no_library},
        // A library found but without the four functions: the wizard's bitmap library.
        {"127.0.0.1", "bmpkit32.dll", ftp_no_function},
    };
    for (const auto& c : cases) {
        lines.clear();
        // The library name is a parameter, which lets the last two cases fail on the library or
        // its functions, each with a code of its own.
        EXPECT_EQ(FtpRegisterUpload(c.server, "anonymous", "x", "C:\\D\\MARLDLG.DAT", record_line,
                                    c.library),
                  c.expected)
            << c.library;
    }
    // 0x1006 is the code the refused connection returned above. A code without a name of its own,
    // such as 0x2007, gives UNDEFINED.
    EXPECT_EQ(ftp_reason_name(0x1006), "CONNOSOCK");
    EXPECT_EQ(ftp_reason_name(0x1002), "NOWINSOCK");
    EXPECT_EQ(ftp_reason_name(0x2007), "UNDEFINED");
}

TEST(FtpRegistration, TheFtpScreenUploadsAndRecordsTheOutcome) {
    ftp_test::VsftpdPeer peer(kvt::testing::root_dir());
    if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
    kvt::testing::write_root_file("c/D/FTPREG.FRM", ftp_screen);
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", answers_text);
    // The screen takes the server from the IP key of [Register] in this file.
    kvt::testing::write_root_file("c/D/COMMS.INI", "[Register]\r\nIP=" + server_for(peer) + "\r\n");
    SequenceState state = ftp_state("C:\\D\\COMMS.INI");
    int end_code = 0;
    std::string shown = run_ftp_screen(state, end_code);
    EXPECT_EQ(end_code, 1) << "the screen ends by itself after the upload";
    // The uploaded copy equals the original text and so lacks the FTPREG entry checked next: the
    // outcome is written to the answer file only after the transfer.
    EXPECT_EQ(uploaded(peer, "MARLDLG.DAT"), answers_text);
    IniFile answers("C:\\D\\MARLDLG.DAT");
    EXPECT_EQ(answers.read("Defaults", "FTPREG"), "SUCCESS");
    // A successful upload also leaves a mark in the wizard's own INI file; the failing test below
    // expects this key to be empty.
    EXPECT_EQ(IniFile(state.wizard_ini).read("Register", "Identity"), "1");
    EXPECT_NE(shown.find("Internet Registration Successful\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("< 220"), std::string::npos) << "server replies only in debug mode";
}

TEST(FtpRegistration, AFailedUploadNamesItsReasonAndShowsEveryLineInDebugMode) {
    const kvt::testing::RefusedPort refusing;
    const std::uint16_t closed_port = refusing.port();
    kvt::testing::write_root_file("c/D/FTPREG.FRM", ftp_screen);
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", answers_text);
    kvt::testing::write_root_file(
        "c/D/COMMS.INI", "[Register]\r\nIP=127.0.0.1:" + std::to_string(closed_port) + "\r\n");
    SequenceState state = ftp_state("C:\\D\\COMMS.INI");
    state.debug = true;
    int end_code = 0;
    std::string shown = run_ftp_screen(state, end_code);
    // The end code is 1 after a failure too, so it does not tell the outcome; the FTPREG and
    // FTPREASON entries do.
    EXPECT_EQ(end_code, 1);
    IniFile answers("C:\\D\\MARLDLG.DAT");
    EXPECT_EQ(answers.read("Defaults", "FTPREG"), "FAIL");
    EXPECT_EQ(answers.read("Defaults", "FTPREASON"), "CONNOSOCK");
    EXPECT_EQ(IniFile(state.wizard_ini).read("Register", "Identity"), "");
    EXPECT_NE(shown.find("Internet Registration Unsuccessful"), std::string::npos) << shown;
    // This text describes the failed connection itself, beyond the general result line checked
    // above.
    EXPECT_NE(shown.find("Connection failed"), std::string::npos) << shown;
}
