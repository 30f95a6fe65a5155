// REGWIZ run whole on the headless desktop, its screens answered as a user would: the
// sample sequences with their answer files, a registration and feedback by modem through
// the virtual modem to the answering side of this test (every byte it receives compared),
// a printed mail form read back with pdftotext, tabbed mode, and the start-up failures.
#include "wizard_app.h"
#include "screens/screen_dialog.h"
#include "testing/user_input.h"

#include "root.h"
#include "virtual_modem.h"
#include "zip_writer.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace regwiz;
using kvt::testing::DialogAnswer;

namespace {

// Runs the whole wizard inside the test process and checks what it leaves behind: INI values,
// screens shown, printed pages and bytes sent over the line. SetUp copies these sample files into
// the test's C:\WIZ, and a test then overwrites or adds the few files its case needs. Answers for
// dialogs are queued by caption before run_wizard is called, because that call returns only when
// the wizard has ended. Modem tests also start a virtual modem and a thread that plays the remote
// service. Results are read back from disk afterwards.
const char* const sample_files[] = {
    "REGISTER.SEQ",  "WELCOME.FRM",  "USERINFO.FRM", "FINISH.FRM",   "MARLOWEN.INI", "MODEM.SEQ",
    "DIALING.FRM",   "MODEMCHK.FRM", "COMMENTS.FRM", "FEEDBACK.FRM", "ACTIONS.SEQ",  "SHOWLOGO.FRM",
    "PRINTMAIL.FRM", "LINKUP.FRM",   "MAILFORM.CTL", "TABBED.SEQ",   "LOGO.BMP",     "THANKS.FRM"};

std::string root(const std::string& relative) {
    return kvt::testing::root_dir() + "/" + relative;
}

class WizardProgram : public ::testing::Test {
  protected:
    // The samples are written anew for every test, since tests replace some of them, such as
    // DIALING.FRM and MARLOWEN.INI. The answer file MARLDLG.DAT is not among them, so a test that
    // needs earlier answers writes its own.
    void SetUp() override {
        // The suite's libraries (the sockets library among them) are one directory up.
        auto suite = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        setenv("KVT_LIBPATH", suite.c_str(), 1);
        for (const char* name : sample_files)
            kvt::testing::write_root_file(
                std::string("c/WIZ/") + name,
                kvt::testing::read_file(std::string(REGWIZ_SAMPLES) + "/" + name));
    }
    // Opens the file afresh at each call, so it sees what the wizard has written by then.
    static std::string answer(const char* section, const char* key) {
        return IniFile("C:\\WIZ\\MARLDLG.DAT").read(section, key);
    }
    static std::string wizard_ini(const char* section, const char* key) {
        return IniFile("C:\\WIZ\\MARLOWEN.INI").read(section, key);
    }
    // Returns the texts of the message boxes in the order shown. On the way it fails the test for
    // any dialog, message box or not, that nobody answered, so checking for an empty list also
    // checks that no screen was left waiting.
    static std::vector<std::string> message_boxes() {
        std::vector<std::string> texts;
        for (const auto& shown : kvt::testing::shown_dialogs()) {
            if (shown.timed_out) ADD_FAILURE() << "unanswered: " << shown.caption << shown.message;
            if (shown.message_box) texts.push_back(shown.message);
        }
        return texts;
    }
    // The closing screen each sample sequence ends on: answered, and counted.
    int closing_screens = 0;
    // The count lives in the fixture, so a test can tell a sequence that reached its last screen
    // from one that merely returned 0.
    void answer_closing_screen() {
        kvt::testing::answer_dialog("Registration complete", [this](DialogAnswer& a) {
            ++closing_screens;
            a.press(1);
        });
    }
    // Numbers are the control ids of the details screen. The same ids become the keys under [User]
    // in the answer file, where the ticked box 30 is stored as Yes.
    static void fill_details() {
        kvt::testing::answer_dialog("Your details", [](DialogAnswer& a) {
            a.set_text(20, "Alice Smith");
            a.set_text(21, "555 0100");
            a.set_text(22, "12345");
            a.check(30, BST_CHECKED);
            a.press(1);
        });
    }
};

// Builds the archive on disk and returns its bytes, so a test can send it over the line or write
// it under another name. The file made.zip is overwritten by the next call.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string path = root("made.zip");
    regwiz_test::write_zip(path, members);
    return kvt::testing::read_file(path);
}

// The registration service at the other end of the line: it reads each request whole,
// keeps its payload, and answers with the reply given for its kind.
class AnsweringService {
  public:
    struct Request {
        std::string header;
        std::string payload;
    };

    // The service starts listening as soon as it is built, so it has to exist before run_wizard
    // dials. It keeps a reference to the modem, which must outlive it.
    AnsweringService(kvt::serial::VirtualModem& modem, std::string registration_reply,
                     std::string feedback_reply)
        : modem_(modem), replies_{std::move(registration_reply), std::move(feedback_reply)},
          thread_([this] { serve(); }) {}
    ~AnsweringService() {
        // The flag must be set before the join: the loop ends only when it sees it, and joining
        // first would wait for ever.
        stop_ = true;
        thread_.join();
    }
    std::vector<Request> requests() {
        // Returns a copy made under the lock, so the caller can go through it while the thread
        // goes on adding.
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string everything() { return modem_.state().remote_received(); }

  private:
    // Polls the modem's record of everything received, which only grows, and keeps in used the
    // offset of the first byte not yet handled. Nothing is consumed until a request is complete,
    // so a header or payload that arrives in pieces is looked at again 5 ms later from the same
    // offset.
    void serve() {
        size_t used = 0;
        while (!stop_) {
            std::string got = modem_.state().remote_received();
            size_t end = got.find("\r\n", used);
            if (end == std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::string header = got.substr(used, end - used);
            // The end of a call carries no payload and gets no reply; it is stepped over so that
            // the next call's header is found where it begins.
            if (header == "BYE") {
                used = end + 2;
                continue;
            }
            // The payload size is the number after the last blank. "REGISTER Registration 34"
            // means that 34 bytes follow the header's CR LF.
            size_t blank = header.rfind(' ');
            size_t size = blank == std::string::npos ? 0 : std::stoul(header.substr(blank + 1));
            // The header's end, its two line-end bytes and the payload must all be there. Going on
            // earlier would record a cut payload and take its rest for the next header.
            if (got.size() < end + 2 + size) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                // Recorded before the reply is sent, so a wizard that has received its result can
                // count on the request being in the list when the test looks.
                requests_.push_back({header, got.substr(end + 2, size)});
            }
            used = end + 2 + size;
            // Whatever does not begin with REGISTER gets the second reply, the one given for
            // feedback.
            modem_.send_remote(header.starts_with("REGISTER") ? replies_[0] : replies_[1]);
        }
    }

    kvt::serial::VirtualModem& modem_;
    std::array<std::string, 2> replies_;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    // Declared last because members are built in this order: the thread uses the modem, replies,
    // mutex, list and stop flag at once, and all of them must exist before it starts.
    std::thread thread_;
};

// Lets pdftotext write to its standard output and collects that through a pipe. If the program
// cannot run, the result is an empty string, so a missing tool shows up as missing text in the
// caller's checks.
std::string pdf_text(const std::string& path) {
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char chunk[512];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}

// Gives full paths, in no set order. A directory that does not exist counts as empty, because
// iterating over it would throw, and a test that prints nothing may never have had one made.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path());
    return names;
}

} // namespace

TEST_F(WizardProgram, TheSampleSequenceRunsThroughItsScreens) {
    kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) { a.press(1); });
    fill_details();
    answer_closing_screen();
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "REGISTER.SEQ C:\\WIZ"), 0);
    // The exit code alone would not show this, as several start-up failures also return 0.
    EXPECT_EQ(closing_screens, 1) << "the sequence ends on its closing screen";
    // Keys as the screens save them: the fields under the screen's section by id, the
    // check box and radio buttons as Yes/No, the spinner's value, and the rules' keys.
    EXPECT_EQ(answer("User", "20"), "Alice Smith");
    EXPECT_EQ(answer("User", "21"), "555 0100");
    EXPECT_EQ(answer("User", "22"), "12345");
    EXPECT_EQ(answer("User", "30"), "Yes");
    EXPECT_EQ(answer("User", "34"), "1");
    EXPECT_EQ(answer("User", "Channel"), "MAIL");
    EXPECT_EQ(answer("Defaults", "Exitcode"), "1");
    EXPECT_EQ(answer("Defaults", "FTPCHECK"), "SUCCESS") << "its FTP library lies beside it";
    EXPECT_EQ(wizard_ini("PROGRAM", "Data Directory"), "C:\\WIZ");
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(message_boxes().empty()) << message_boxes().front();
}

// The welcome screen promises as many steps as there are screens after it, and the way the
// user wants to be told of news is kept only when asked for: an unticked "Mail me" leaves no
// Channel line (a rule's variable that was never set would be written as its own name).
TEST_F(WizardProgram, TheSampleKeepsItsWordAndWritesOnlyWhatTheUserChose) {
    struct Case {
        int mail_me;
        const char* channel_line; // null: none
    } cases[] = {{BST_CHECKED, "Channel=MAIL"}, {BST_UNCHECKED, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mail_me);
        // Drops the answers queued by the previous pass, so that this pass's tick state is the one
        // used for the details screen.
        kvt::testing::clear_dialog_answers();
        // Without this the Channel line saved in the first pass could still be there in the
        // second, which expects none.
        std::filesystem::remove(root("c/WIZ/MARLDLG.DAT"));
        kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) { a.press(1); });
        kvt::testing::answer_dialog("Your details", [&](DialogAnswer& a) {
            a.set_text(20, "Alice Smith");
            a.set_text(21, "555 0100");
            a.set_text(22, "12345");
            a.check(30, c.mail_me);
            a.press(1);
        });
        answer_closing_screen();
        ASSERT_EQ(run_wizard(GetModuleHandleA(nullptr), "REGISTER.SEQ C:\\WIZ"), 0);
        // The runs share one process and the wizard registers its main window class in each, so
        // the class is removed to let the next run register it again.
        UnregisterClassA(main_class, GetModuleHandleA(nullptr));
        const std::string answers = kvt::testing::read_file(root("c/WIZ/MARLDLG.DAT"));
        if (c.channel_line)
            EXPECT_NE(answers.find(std::string(c.channel_line) + "\r\n"), std::string::npos)
                << answers;
        else
            EXPECT_EQ(answers.find("Channel="), std::string::npos) << answers;
    }
    // The steps the welcome names, against the screens the run showed after it.
    std::vector<std::string> after_welcome;
    // Expects the screens of a single run although two were made. It relies on the clearing at the
    // start of each pass to drop the earlier record as well.
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (!shown.message_box && shown.caption != "Product Registration")
            after_welcome.push_back(shown.caption);
    EXPECT_EQ(after_welcome, (std::vector<std::string>{"Your details", "Registration complete"}));
    const std::string welcome = kvt::testing::read_file(root("c/WIZ/WELCOME.FRM"));
    // The number is written out in the sample's text, so a screen added to or taken from the
    // sequence needs this wording changed along with the list above.
    EXPECT_NE(welcome.find("in two steps."), std::string::npos) << welcome;
}

// A data directory given in another case than its name on the disk: the wizard finds it, and
// what it writes for others to read names it as it is.
TEST_F(WizardProgram, TheDataDirectoryKeepsItsRealCase) {
    // A second copy of the samples in a directory of mixed case, beside the one SetUp made. The
    // runs below name it once in lower and once in upper case, and both must end up with RegWiz as
    // it stands on the disk.
    for (const char* name : sample_files)
        kvt::testing::write_root_file(
            std::string("c/RegWiz/") + name,
            kvt::testing::read_file(std::string(REGWIZ_SAMPLES) + "/" + name));
    kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) { a.press(1); });
    fill_details();
    answer_closing_screen();
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "REGISTER.SEQ c:\\regwiz"), 0);
    UnregisterClassA(main_class, GetModuleHandleA(nullptr));
    EXPECT_EQ(IniFile("C:\\RegWiz\\MARLOWEN.INI").read("PROGRAM", "Data Directory"), "C:\\RegWiz");
    // The expected caption text already holds the real case, so the box is answered only if the
    // wizard has corrected the directory before reporting the missing file.
    kvt::testing::answer_with_button("Cannot find sequence file: C:\\RegWiz\\NOPE.SEQ", IDOK);
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "NOPE.SEQ C:\\REGWIZ"), 1);
    const auto shown = message_boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Cannot find sequence file: C:\\RegWiz\\NOPE.SEQ");
}

TEST_F(WizardProgram, RegistrationAndFeedbackReachTheServiceByModem) {
    kvt::serial::ModemOptions options;
    // The modem knows the number as plain digits while the settings below give 555-1234, so the
    // call connects only if the hyphen does not count.
    options.numbers["5551234"] = {kvt::serial::DialOutcome::Connect, std::chrono::milliseconds(0)};
    auto modem = kvt::serial::VirtualModem::start(root("com1"), options);
    ASSERT_TRUE(modem);
    kvt::testing::write_root_file(
        "platform.ini",
        "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" + modem->device_path() + "\r\n");
    // The mapping of COM1 to the virtual modem's device takes effect here, so it must follow the
    // writing of platform.ini and come before the wizard opens the port.
    kvt::reload_platform_settings();
    kvt::testing::write_root_file("c/WINDOWS/MRLWN32.INI",
                                  "[Modem]\r\nPort=COM1\r\nPhone=555-1234\r\n");
    const std::string answers = "[User]\r\n20=Alice Smith\r\n22=12345\r\n";
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", answers);
    const std::string thanks = "[Misc]\r\nTitle=Thank you\r\nWidth=120\r\nHeight=60\r\n"
                               "[Field Profile]\r\nField1=OK,DEFPUSHBUTTON,1,35,30,50,14\r\n";
    // What the service sends back after a registration. The two text files supply the PinId and
    // LastPCA values checked at the end, and ACTION.SEQ leads to the THANKS screen packed with it,
    // whose title is the caption answered below.
    std::string archive = zip_of({{"pinid.txt", "PIN-4711\r\n"},
                                  {"pcaid.txt", "PCA-77\r\n"},
                                  {"ACTION.SEQ", "[Defaults]\r\nFirstScreen=THANKS\r\n"},
                                  {"THANKS.FRM", thanks}});
    // The archive goes out behind its own byte count, since zip data may contain any bytes, line
    // ends among them. The RESULT line follows directly after the last archive byte.
    AnsweringService service(
        *modem, "ARCHIVE " + std::to_string(archive.size()) + "\r\n" + archive + "RESULT 264\r\n",
        "RESULT 0\r\n");
    kvt::testing::answer_dialog("Your comments", [](DialogAnswer& a) {
        a.set_text(40, "Works well.");
        a.press(1);
    });
    bool thanked = false;
    kvt::testing::answer_dialog("Thank you", [&](DialogAnswer& a) {
        thanked = true;
        a.press(1);
    });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "MODEM.SEQ C:\\WIZ"), 0);

    auto requests = service.requests();
    // Stops the test here if a request is missing, because the checks below index both. The
    // diagnostics' test call leaves no entry in this list, as it sends only BYE.
    ASSERT_EQ(requests.size(), 2u) << service.everything();
    // The answers are 8 + 16 + 10 = 34 bytes with their line ends, so the header must end in 34.
    EXPECT_EQ(requests[0].header, "REGISTER Registration " + std::to_string(answers.size()));
    EXPECT_EQ(requests[0].payload, answers) << "the answer file, byte for byte";
    // Compares just the 17 characters before the size, which depends on the diagnostics added to
    // the file.
    EXPECT_EQ(requests[1].header.substr(0, 17), "FEEDBACK Default ");
    // After the registration the saved section came back; the diagnostics and the
    // comment were added to it before the feedback went.
    const std::string& feedback = requests[1].payload;
    // The results kept under [Defaults] are the wizard's own notes and must not reach the service,
    // while the user's answers and the new comment must.
    EXPECT_EQ(feedback.find("[Defaults]"), std::string::npos) << "cleared before sending";
    EXPECT_NE(feedback.find("20=Alice Smith\r\n"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("40=Works well.\r\n"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("Modem=checked\r\n"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("[Modem Diagnostics]\r\nCOMM PORT=COM1\r\nModem Attached?=Yes\r\n"),
              std::string::npos)
        << feedback;
    EXPECT_NE(feedback.find("Phone Line Attached?=Yes\r\n"), std::string::npos) << feedback;
    // Each call ended with BYE, and the diagnostics' test call too.
    std::string all = service.everything();
    size_t byes = 0;
    // Counted in the raw record because the service skips these lines: one for the registration,
    // one for the feedback and one for the diagnostics.
    for (size_t at = all.find("BYE\r\n"); at != std::string::npos; at = all.find("BYE\r\n", at + 1))
        ++byes;
    EXPECT_EQ(byes, 3u);

    EXPECT_EQ(answer("Defaults", "SENDFDBK"), "SUCCESS");
    EXPECT_EQ(wizard_ini("Register", "Identity"), "1");
    EXPECT_EQ(wizard_ini("Register", "PinId"), "PIN-4711");
    EXPECT_EQ(wizard_ini("Defaults", "LastPCA"), "PCA-77");
    EXPECT_EQ(wizard_ini("Defaults", "LastCall").size(), 6u);
    EXPECT_TRUE(thanked) << "the archive's ACTION.SEQ ran after the sequence";
    // Both working files, the received archive and the copy of the answers, must be gone once the
    // run is over.
    EXPECT_FALSE(std::filesystem::exists(root("c/WIZ/ACTION.PCA")));
    EXPECT_FALSE(std::filesystem::exists(root("c/WIZ/MARLDLG.BKP")));
}

TEST_F(WizardProgram, AModemWithoutAPhoneLineAndAnUnansweredCall) {
    kvt::serial::ModemOptions options;
    // Two numbers, two ways to fail: no dial tone must be recorded as NOPHONE and a busy line as
    // FAIL, so that a sequence can tell a missing phone line from a call that did not get through.
    options.numbers["5551234"] = {kvt::serial::DialOutcome::NoDialtone,
                                  std::chrono::milliseconds(0)};
    options.numbers["5559999"] = {kvt::serial::DialOutcome::Busy, std::chrono::milliseconds(0)};
    auto modem = kvt::serial::VirtualModem::start(root("com1"), options);
    ASSERT_TRUE(modem);
    kvt::testing::write_root_file(
        "platform.ini",
        "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" + modem->device_path() + "\r\n");
    kvt::reload_platform_settings();
    kvt::testing::write_root_file("c/WIZ/ONE.SEQ", "[Defaults]\r\nFirstScreen=DIALING\r\n");
    // Replaces the sample's dialing screen by one with just a token, which names the action and
    // the key its result is stored under. Without fields it needs no answer from the test.
    kvt::testing::write_root_file("c/WIZ/DIALING.FRM", "[Misc]\r\ntoken=SENDREG\r\n");
    for (auto [phone, word] : {std::pair{"5551234", "NOPHONE"}, std::pair{"5559999", "FAIL"}}) {
        kvt::testing::write_root_file("c/WINDOWS/MRLWN32.INI",
                                      std::string("[Modem]\r\nPort=COM1\r\nPhone=") + phone +
                                          "\r\n");
        // A failed call is an ordinary outcome: the wizard still returns 0, and only the stored
        // word and the empty Identity tell that nothing was registered.
        EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "ONE.SEQ C:\\WIZ"), 0);
        EXPECT_EQ(answer("Defaults", "SENDREG"), word) << phone;
        EXPECT_EQ(wizard_ini("Register", "Identity"), "");
        UnregisterClassA(main_class, GetModuleHandleA(nullptr));
    }
}

TEST_F(WizardProgram, TheOtherActionsShowAGraphicAndPrintTheMailForm) {
    // The form is filled from this file alone, as the sequence does not ask for the details again.
    // The three values are looked for in the printed text below.
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT",
                                  "[User]\r\n20=Alice Smith\r\n21=555 0100\r\n22=12345\r\n");
    bool graphic_shown = false;
    kvt::testing::answer_dialog("Registration", [&](DialogAnswer& a) {
        graphic_shown = true;
        a.press(IDOK);
    });
    // Answers the system's print dialog; without an answer the run would wait on it.
    kvt::testing::answer_dialog("Print", [](DialogAnswer& a) { a.press(IDOK); });
    answer_closing_screen();
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "ACTIONS.SEQ C:\\WIZ"), 0);
    EXPECT_TRUE(graphic_shown);
    EXPECT_EQ(closing_screens, 1);
    EXPECT_EQ(answer("Defaults", "REGPRINT"), "SUCCESS");
    EXPECT_EQ(answer("Defaults", "FTPCHECK"), "SUCCESS");
    auto printed = files_in(root("printed"));
    // Exactly one job, checked before printed[0] is used.
    ASSERT_EQ(printed.size(), 1u);
    // The layout's column spacing is approximate: runs of blanks count as one.
    std::string text;
    // A blank is kept only if the text so far does not already end in one, so "Name:    Alice
    // Smith" becomes "Name: Alice Smith".
    for (char c : pdf_text(printed[0]))
        if (c != ' ' || text.empty() || text.back() != ' ') text += c;
    EXPECT_NE(text.find("PRODUCT REGISTRATION - BY MAIL\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name: Alice Smith\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Phone: 555 0100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Postcode: 12345\n"), std::string::npos) << text;
    EXPECT_EQ(message_boxes(), std::vector<std::string>{});
}

TEST_F(WizardProgram, ACancelledPrintIsRecordedAsCancel) {
    kvt::testing::write_root_file("c/WIZ/ONE.SEQ", "[Defaults]\r\nFirstScreen=PRINTMAIL\r\n");
    kvt::testing::write_root_file("c/WIZ/PRINTMAIL.FRM",
                                  "[Misc]\r\ntoken=REGPRINT\r\nWhichForm=fax\r\n");
    // The form must be there for the run to get as far as the print dialog, so that the recorded
    // result comes from the cancelling and not from a missing file.
    kvt::testing::write_root_file("c/WIZ/REGPRINT.CTL", "FAX FORM\r\n");
    kvt::testing::answer_dialog("Print", [](DialogAnswer& a) { a.press(IDCANCEL); });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "ONE.SEQ C:\\WIZ"), 0);
    EXPECT_EQ(answer("Defaults", "REGPRINT"), "CANCEL");
    EXPECT_TRUE(files_in(root("printed")).empty());
}

namespace {

// The tabbed window as it stands once the first tab shows, read from a timer (so after the
// tab's screen was created and placed), which then chooses the second tab.
struct TabbedLook {
    // The starting values are the opposite of what the test expects, so if the timer never fires
    // the checks fail instead of passing on defaults.
    bool captioned = false, maximized = true;
    RECT client{}, row{}, page{};
};
TabbedLook tabbed_look;
// Set by the answer to the first tab's screen and read by the timer procedure, which gets no
// pointer of its own to carry it.
HWND first_tab_page = nullptr;

void CALLBACK look_then_choose_second_tab(HWND, UINT, UINT_PTR timer, DWORD) {
    // Makes the timer fire once. Left running, it would measure again and keep choosing the second
    // tab, after the first tab's page may be gone.
    KillTimer(nullptr, timer);
    HWND main = GetParent(first_tab_page);
    TabbedLook& look = tabbed_look;
    // WS_CAPTION is made of two style bits, and one of them alone means a mere border, so the
    // whole mask has to match.
    look.captioned = (DWORD(GetWindowLongA(main, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION;
    look.maximized = IsZoomed(main) != FALSE;
    GetClientRect(main, &look.client);
    // The main window's children are the tab row and the page, in an order not relied on: the loop
    // passes over the page and stops at the other.
    HWND row = GetWindow(main, GW_CHILD);
    while (row && row == first_tab_page) row = GetWindow(row, GW_HWNDNEXT);
    GetWindowRect(row, &look.row);
    GetWindowRect(first_tab_page, &look.page);
    // Window rectangles come in screen coordinates. A RECT is laid out as two points, so mapping
    // two points turns both corners into the main window's client coordinates, where the row
    // should start at 0.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&look.row), 2);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&look.page), 2);
    // Choosing the second tab, as the tab row reports it.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(1001, 2), 0);
}

} // namespace

// The window holds the tab row with the tab's screen below it, captioned, at their size
// rather than covering the screen.
TEST_F(WizardProgram, TabbedModeShowsEachTabsScreenAndKeepsItsValues) {
    // Presses nothing: the page stays open until the timer has measured it and posted the change
    // of tab. The details screen then appears as the second tab and is answered as usual.
    kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) {
        first_tab_page = a.hwnd();
        SetTimer(nullptr, 0, 10, look_then_choose_second_tab);
    });
    fill_details();
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "TABBED.SEQ C:\\WIZ"), 0);
    EXPECT_EQ(answer("User", "20"), "Alice Smith");
    EXPECT_EQ(answer("User", "Channel"), "MAIL") << "leaving the tab ran its ONEXIT rules";
    EXPECT_TRUE(message_boxes().empty()) << message_boxes().front();
    const TabbedLook& look = tabbed_look;
    EXPECT_TRUE(look.captioned);
    EXPECT_FALSE(look.maximized);
    EXPECT_EQ(look.row.top, 0);
    // The row's bottom is one past its last line, so equal values mean that the page follows with
    // neither gap nor overlap. The checks on the client area then show that the page fills the
    // window to its right and bottom edges.
    EXPECT_EQ(look.page.top, look.row.bottom) << "the tab's screen starts below the tab row";
    EXPECT_EQ(look.page.left, 0);
    EXPECT_EQ(look.client.right, look.page.right);
    EXPECT_EQ(look.client.bottom, look.page.bottom);
}

namespace {

// The font of each control of a screen, by its id, as face and height (none: the system font).
std::map<int, std::pair<std::string, LONG>> fonts_of(HWND dialog) {
    std::map<int, std::pair<std::string, LONG>> seen;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
        // Cleared first, so a control without a font of its own is stored with height 0 beside the
        // face "none", and two such controls compare equal.
        LOGFONTA shape{};
        if (font) GetObjectA(font, sizeof shape, &shape);
        seen[GetDlgCtrlID(child)] = {font ? shape.lfFaceName : "none", shape.lfHeight};
    }
    return seen;
}

} // namespace

// The details screen shows the same fonts as a tab as it does alone: its own font for every
// control, and the fonts its [Font Info] gives to the name and the phone number.
TEST_F(WizardProgram, ATabsScreenShowsTheFontsItShowsAlone) {
    std::map<int, std::pair<std::string, LONG>> alone, tabbed;
    // Queues an answer that records the fonts before pressing the button, which closes the screen.
    // The map is captured by reference and filled later, during run_wizard, so it has to be a
    // variable that outlives the run.
    auto details_into = [](std::map<int, std::pair<std::string, LONG>>& seen) {
        kvt::testing::answer_dialog("Your details", [&seen](DialogAnswer& a) {
            seen = fonts_of(a.hwnd());
            a.set_text(20, "Alice Smith");
            a.set_text(22, "12345");
            a.press(1);
        });
    };
    kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) { a.press(1); });
    details_into(alone);
    answer_closing_screen();
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "REGISTER.SEQ C:\\WIZ"), 0);
    UnregisterClassA(main_class, GetModuleHandleA(nullptr));
    // The first run's answer to the welcome screen pressed its button. In tabbed mode the page
    // must stay open for the timer instead, so the old answers go before the new ones are queued.
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_dialog("Product Registration", [](DialogAnswer& a) {
        first_tab_page = a.hwnd();
        SetTimer(nullptr, 0, 10, look_then_choose_second_tab);
    });
    details_into(tabbed);
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "TABBED.SEQ C:\\WIZ"), 0);
    // Two empty maps would compare equal below, and at() would throw for a missing id, so an empty
    // first result ends the test here.
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone.at(22).first, "MS Sans Serif") << "the screen's own font";
    EXPECT_EQ(alone.at(20).first, "Courier New");
    EXPECT_EQ(alone.at(21).first, "Arial");
    EXPECT_EQ(tabbed, alone);
}

TEST_F(WizardProgram, StartUpFailuresNameWhatIsMissing) {
    // A missing sequence file is the only case that ends with 1. The others get past that check
    // and return 0, so there the message is the only sign of the failure.
    struct Case {
        const char* command_line;
        int exit_code;
        const char* message;
    } cases[] = {
        {"NOPE.SEQ C:\\WIZ", 1, "Cannot find sequence file: C:\\WIZ\\NOPE.SEQ"},
        {"REGISTER.SEQ C:\\EMPTY", 0, "Error: .INI file not found"},
        {"BADFIRST.SEQ C:\\WIZ", 0,
         "C:\\WIZ\\BADFIRST.SEQ, line 1: Error: 'FirstScreen' not defined"},
        {"NOSCREEN.SEQ C:\\WIZ", 0, "Cannot find screen file: GONE"},
        {"PING.SEQ C:\\WIZ", 0,
         "C:\\WIZ\\PING.SEQ: the sequences chain to one another without showing a screen"},
    };
    // This directory gets a sequence but no wizard INI file, so the run stops at the missing INI
    // before any screen is looked for.
    kvt::testing::write_root_file("c/EMPTY/REGISTER.SEQ", "[Defaults]\r\nFirstScreen=WELCOME\r\n");
    // Two sequences that chain to each other through a screen that shows nothing.
    kvt::testing::write_root_file("c/WIZ/QUIET.FRM", "[Misc]\r\ntoken=FTPCHECK\r\n");
    // The first screen carries only a token and shows nothing, so PING and PONG would follow one
    // another for ever without the wizard's own check for it.
    kvt::testing::write_root_file("c/WIZ/PING.SEQ",
                                  "[Defaults]\r\nFirstScreen=QUIET\r\nNextSequence=PONG.SEQ\r\n");
    kvt::testing::write_root_file("c/WIZ/PONG.SEQ",
                                  "[Defaults]\r\nFirstScreen=QUIET\r\nNextSequence=PING.SEQ\r\n");
    kvt::testing::write_root_file("c/WIZ/BADFIRST.SEQ", "[Defaults]\r\nIniFile=MARLOWEN.INI\r\n");
    kvt::testing::write_root_file("c/WIZ/NOSCREEN.SEQ", "[Defaults]\r\nFirstScreen=GONE\r\n");
    for (const auto& c : cases) {
        kvt::testing::answer_with_button(c.message, IDOK);
        EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), c.command_line), c.exit_code)
            << c.command_line;
        UnregisterClassA(main_class, GetModuleHandleA(nullptr));
        auto shown = message_boxes();
        // Looks at the last box only, because the record is not cleared between cases, and accepts
        // a longer text that contains the message. The test for an empty list comes first so that
        // back() is never called on one.
        EXPECT_FALSE(shown.empty() || shown.back().find(c.message) == std::string::npos)
            << c.message;
    }
}

namespace {

// The texts a status control was given, kept by a subclass of it.
std::vector<std::string> status_texts;
// The control's own window procedure, saved when the subclass is put in place. It must be set
// before any message reaches recording_status, which passes everything on to it.
WNDPROC status_base = nullptr;
LRESULT CALLBACK recording_status(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_SETTEXT may come with a null pointer, from which no string can be built. Other messages
    // are passed on without being recorded.
    if (msg == WM_SETTEXT && lParam)
        status_texts.emplace_back(reinterpret_cast<const char*>(lParam));
    return CallWindowProcA(status_base, w, msg, wParam, lParam);
}

// A screen that stays up during a session. LocalSlideShow=50 names the text control of Field1 as
// the place for the progress, button 2 is Cancel, and [Messages] gives one status its own text,
// another the library's by ENABLE, and the end its own.
constexpr const char* waiting_screen =
    "[Misc]\r\nTitle=Registering\r\nWidth=200\r\nHeight=60\r\ntoken=SENDREG\r\nLocalSlideShow="
    "50\r\n"
    "[Field Profile]\r\nField1=,LTEXT,50,5,5,190,10\r\nField2=Cancel,PUSHBUTTON,2,75,40,50,14\r\n"
    "[Messages]\r\nNOUI_DIALING=Dialing the registration service\r\nNOUI_BEGINREG=ENABLE\r\n"
    "NOUI_FINISHED=Done\r\n";

class WaitingScreen : public WizardProgram {
  protected:
    void SetUp() override {
        // The base set-up comes first, as it copies the samples that the files written below add
        // to.
        WizardProgram::SetUp();
        kvt::serial::ModemOptions options;
        options.numbers["5551234"] = {kvt::serial::DialOutcome::Connect,
                                      std::chrono::milliseconds(0)};
        modem = kvt::serial::VirtualModem::start(root("com1"), options);
        ASSERT_TRUE(modem);
        kvt::testing::write_root_file(
            "platform.ini",
            "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" + modem->device_path() + "\r\n");
        kvt::reload_platform_settings();
        kvt::testing::write_root_file("c/WINDOWS/MRLWN32.INI",
                                      "[Modem]\r\nPort=COM1\r\nPhone=5551234\r\n");
        kvt::testing::write_root_file("c/WIZ/LOCAL.SEQ", "[Defaults]\r\nFirstScreen=WAITING\r\n");
        kvt::testing::write_root_file("c/WIZ/WAITING.FRM", waiting_screen);
        kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[User]\r\n20=Alice Smith\r\n");
        // The list is global and would otherwise still hold the texts of an earlier test in the
        // same process.
        status_texts.clear();
    }
    static void watch_status(DialogAnswer& a) {
        HWND status = GetDlgItem(a.hwnd(), 50);
        // The call returns the procedure it replaces, which is kept for passing messages on. This
        // works only while the dialog is open, so it is done from within an answer.
        status_base = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_status)));
    }
    // Held by the fixture so that it outlives the AnsweringService made in each test body, whose
    // thread reads from it until it is joined.
    std::unique_ptr<kvt::serial::VirtualModem> modem;
};

} // namespace

TEST_F(WaitingScreen, ShowsTheSessionsProgressAndEndsByItself) {
    AnsweringService service(*modem, "RESULT 0\r\n", "RESULT 0\r\n");
    // The answer only starts the recording and presses nothing, so the screen can close only by
    // the session coming to its end.
    kvt::testing::answer_dialog("Registering", watch_status);
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "LOCAL.SEQ C:\\WIZ"), 0);
    // [Messages] picks what shows: its own texts, the library's for ENABLE, nothing for
    // the statuses it leaves out.
    EXPECT_EQ(status_texts,
              (std::vector<std::string>{"Dialing the registration service", "Sending", "Done"}));
    EXPECT_EQ(answer("Defaults", "SENDREG"), "SUCCESS");
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].payload, "[User]\r\n20=Alice Smith\r\n");
    EXPECT_EQ(message_boxes(), std::vector<std::string>{});
}

TEST_F(WaitingScreen, CancelAbortsTheSessionAndTheScreenEndsWithIt) {
    AnsweringService service(*modem, "RESULT 0\r\n", "RESULT 0\r\n");
    // The recording has to be in place before Cancel is pressed, or the text set in response would
    // be missed.
    kvt::testing::answer_dialog("Registering", [](DialogAnswer& a) {
        watch_status(a);
        a.press(2);
    });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "LOCAL.SEQ C:\\WIZ"), 0);
    ASSERT_FALSE(status_texts.empty());
    EXPECT_EQ(status_texts.back(), "User Cancelled") << "nothing is shown once cancelled";
    EXPECT_EQ(answer("Defaults", "SENDREG"), "FAIL");
    // The cancelling must take effect before the registration goes out, so the service has seen no
    // request and no Identity was stored.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(wizard_ini("Register", "Identity"), "");
}

TEST_F(WaitingScreen, ASlideShowLibraryWaitsOnlyWhenNamedPlainly) {
    // The library by its plain name is found among the wizard's libraries; named with a
    // path it is not loaded at all, and the session's result is taken without a wait.
    size_t calls = 0;
    // Only the first name is a bare file name. The second and third point to a library by a
    // relative and a full path, and for these the wizard must carry on as if no slide show were
    // named.
    for (auto [name, waits] :
         {std::pair{"SLIDES32", true}, std::pair{"..\\regwiz\\SLIDES32", false},
          std::pair{"C:\\WIZ\\SLIDES32.DLL", false}}) {
        // Each pass has a new service that reads the modem's record from its start and so meets
        // the earlier passes' requests again. That is why the expected count goes 1, 2, 3 rather
        // than staying at 1.
        AnsweringService service(*modem, "RESULT 0\r\n", "RESULT 0\r\n");
        kvt::testing::clear_dialog_answers();
        bool waited = false;
        std::string seen;
        // Nothing is pressed here; the flag just tells whether a dialog with this caption
        // appeared, which is how the waiting shows.
        kvt::testing::answer_dialog("Registration", [&](DialogAnswer&) { waited = true; });
        kvt::testing::write_root_file("c/WIZ/WAITING.FRM",
                                      std::string("[Misc]\r\ntoken=SENDREG\r\nSlideShow=") + name +
                                          "\r\n");
        // Written anew so that the SENDREG result of the previous pass cannot pass for this one's.
        kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[User]\r\n20=Alice Smith\r\n");
        EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "LOCAL.SEQ C:\\WIZ"), 0);
        UnregisterClassA(main_class, GetModuleHandleA(nullptr));
        EXPECT_EQ(waited, waits) << name;
        EXPECT_EQ(answer("Defaults", "SENDREG"), "SUCCESS") << name;
        // The line's record holds every call so far.
        EXPECT_EQ(service.requests().size(), ++calls) << name;
        // Also true when the library was never loaded, so the check holds for all three names.
        EXPECT_EQ(GetModuleHandleA("SLIDES32.DLL"), nullptr) << "freed after the session";
    }
}

TEST_F(WaitingScreen, ASlideShowOnTheScreenEndsItWhenTheShowStops) {
    AnsweringService service(*modem, "RESULT 0\r\n", "RESULT 0\r\n");
    kvt::testing::write_root_file("c/WIZ/SHOW.TXT", "LOGO.BMP\r\n");
    std::string screen = waiting_screen;
    // Replaces the 17 characters of the section header with its line end by a longer text that
    // ends in the same header and one more field. The SlideShow line therefore falls under [Misc]
    // and Field3 under [Field Profile].
    screen.replace(
        screen.find("[Field Profile]\r\n"), 17,
        "SlideShow=SLIDES32\r\n[Field Profile]\r\nField3=SHOW.TXT,SLIDESHOW,60,5,16,60,20\r\n");
    kvt::testing::write_root_file("c/WIZ/WAITING.FRM", screen);
    HWND show = nullptr;
    kvt::testing::answer_dialog("Registering", [&](DialogAnswer& a) {
        // Looked up while the screen is open. The variable is checked again after the run, which
        // shows that this answer was really called.
        show = GetDlgItem(a.hwnd(), 60);
        char name[32] = {};
        GetClassNameA(show, name, sizeof name);
        EXPECT_STREQ(name, "SlideShow");
    });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "LOCAL.SEQ C:\\WIZ"), 0);
    EXPECT_NE(show, nullptr);
    EXPECT_EQ(answer("Defaults", "SENDREG"), "SUCCESS");
    EXPECT_EQ(message_boxes(), std::vector<std::string>{});
}

TEST_F(WizardProgram, SingleScreenModeShowsOnlyThatScreen) {
    // No sequence and no wizard INI file are needed: just the screen in the current directory.
    std::filesystem::remove(root("c/WIZ/MARLOWEN.INI"));
    // With -s there is no directory on the command line, so the screen is looked for in the
    // current one, and the answers are written there too.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WIZ"));
    std::vector<std::string> captions;
    kvt::testing::answer_dialog("Product Registration", [&](DialogAnswer& a) { a.press(1); });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "-s WELCOME"), 0);
    for (const auto& shown : kvt::testing::shown_dialogs()) captions.push_back(shown.caption);
    // The whole list is compared, so a further screen or a message box about the missing INI file
    // would fail the test.
    EXPECT_EQ(captions, std::vector<std::string>{"Product Registration"});
    EXPECT_EQ(answer("Defaults", "Exitcode"), "1");
}

// A screen with a SYSINFO field shows the system report as it opens: the system information
// the communications library wrote beside the answers, then the modem diagnostics the answer
// file holds, each "label : value" with the label right-aligned, in the fixed OEM font.
TEST_F(WizardProgram, TheSystemReportScreenShowsTheReportInTheOemFont) {
    kvt::testing::write_root_file(
        "c/WIZ/SYSTEM.SEQ", "[Defaults]\r\nFirstScreen=SYSREPORT\r\nIniFile=MARLOWEN.INI\r\n");
    kvt::testing::write_root_file("c/WIZ/SYSREPORT.FRM",
                                  "[Misc]\r\nTitle=Your system\r\nWidth=240\r\nHeight=140\r\n"
                                  "[Field Profile]\r\nField1=Report,SYSINFO,40,5,5,230,100\r\n"
                                  "Field2=Next >,DEFPUSHBUTTON,1,180,120,50,14\r\n");
    // Model is present but empty, to show that an empty item is left out of the report just like
    // one that is absent.
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT",
                                  "[Modem Diagnostics]\r\nModem Type=Hayes\r\nModel=\r\n");
    std::string shown;
    HFONT font = nullptr;
    kvt::testing::answer_dialog("Your system", [&](DialogAnswer& a) {
        // Text and font are read before the button is pressed, because the control is gone once
        // the screen closes.
        shown = a.text(40);
        font = reinterpret_cast<HFONT>(SendDlgItemMessageA(a.hwnd(), 40, WM_GETFONT, 0, 0));
        a.press(1);
    });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "SYSTEM.SEQ C:\\WIZ"), 0);
    EXPECT_EQ(font, reinterpret_cast<HFONT>(GetStockObject(OEM_FIXED_FONT)));
    // What the library wrote, read as any INI file is read.
    char os[128] = {};
    // The OS value depends on the machine running the test, so it is taken from the file the
    // library wrote rather than fixed here. The empty default makes a missing file or key show up
    // in the next check.
    GetPrivateProfileStringA("System", "OS", "", os, sizeof os, "C:\\WIZ\\sysinfo.ini");
    ASSERT_NE(os[0], '\0') << "the library wrote no system information";
    const std::string os_line = std::string(28, ' ') + "OS : " + os + "\r\n";
    const size_t first = shown.find(os_line);
    ASSERT_NE(first, std::string::npos) << shown;
    // The second search begins one character after the first match, so it can be satisfied only by
    // another copy of the line.
    EXPECT_NE(shown.find(os_line, first + 1), std::string::npos) << "the OS line comes twice";
    // "Modem type" has 10 characters, so 20 blanks bring it to the common label width of 30.
    EXPECT_NE(shown.find(std::string(20, ' ') + "Modem type : Hayes\r\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Modem chip model"), std::string::npos) << "an empty item has no line";
    // The control and the report file must agree to the byte, so no line end may change on the way
    // to the control and back.
    EXPECT_EQ(kvt::testing::read_file(root("c/WIZ/system.inf")), shown);
    EXPECT_TRUE(message_boxes().empty()) << message_boxes().front();
}

TEST_F(WizardProgram, ScreenBitmapsTileTheBackgroundAndDrawTheOwnerDrawnButton) {
    // LOGO.BMP is 48x24: blue, with a yellow band in rows 9 to 14 (written by the sample's
    // maker; its colours read here from the file's own palette).
    constexpr COLORREF blue = RGB(0, 60, 200), yellow = RGB(255, 220, 0);
    kvt::testing::write_root_file(
        "c/WIZ/LOOK.FRM",
        "[Misc]\r\nTitle=Look\r\nWidth=200\r\nHeight=100\r\nBitmap=LOGO.BMP\r\nTileBitmap=1\r\n"
        "[Field Profile]\r\nField1=LOGO.BMP,OWNERDRAWBUTTON,3,100,50,40,20\r\n");
    std::vector<COLORREF> seen;
    kvt::testing::answer_dialog("Look", [&](DialogAnswer& a) {
        // Lets the screen and its button paint before their pixels are read.
        kvt::testing::pump_messages();
        HDC dc = GetDC(a.hwnd());
        RECT button{};
        GetWindowRect(GetDlgItem(a.hwnd(), 3), &button);
        MapWindowPoints(nullptr, a.hwnd(), reinterpret_cast<POINT*>(&button), 2);
        // Tiles repeat every 48 columns and 24 rows. (49, 1) is row 1 of the second tile, so blue;
        // (49, 34) is row 34 - 24 = 10 of a tile one down, inside the band, so yellow. The last
        // point is row 10 of the button's own bitmap.
        seen = {GetPixel(dc, 1, 1), GetPixel(dc, 1, 10), GetPixel(dc, 49, 1), GetPixel(dc, 49, 34),
                GetPixel(dc, button.left + 1, button.top + 10)};
        ReleaseDC(a.hwnd(), dc);
        a.press(3);
    });
    SetCurrentDirectoryA("C:\\WIZ");
    SequenceState state;
    // This test calls the screen directly, without run_wizard, so it has to supply the directories
    // that the start-up would otherwise have worked out.
    state.directories = {"C:\\WIZ\\", "C:\\WIZ", "C:\\WIZ"};
    AutomaticIds ids;
    // The result is the id of the button that closed the screen.
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\WIZ\\LOOK.FRM", state, ids, {}), 3);
    EXPECT_EQ(seen, (std::vector<COLORREF>{blue, yellow, blue, yellow, yellow}))
        << "tiles at 0 and 48 across, 24 down; the button shows its bitmap";
}

TEST_F(WizardProgram, TheWallpaperTilesTheMainWindowBehindTheScreens) {
    // Replaces the sample INI file as a whole, so only the entries given here are in force, the
    // wallpaper among them.
    kvt::testing::write_root_file(
        "c/WIZ/MARLOWEN.INI",
        "[Register]\r\nLOGIN1=DEMO0001\r\n[Defaults]\r\nWallPaper=LOGO.BMP\r\n");
    kvt::testing::write_root_file("c/WIZ/ONE.SEQ", "[Defaults]\r\nFirstScreen=HELLO\r\n");
    kvt::testing::write_root_file("c/WIZ/HELLO.FRM",
                                  "[Misc]\r\nTitle=Hello\r\nWidth=100\r\nHeight=40\r\n"
                                  "[Field Profile]\r\nField1=OK,DEFPUSHBUTTON,1,25,20,50,14\r\n");
    std::vector<COLORREF> seen;
    bool visible = false;
    kvt::testing::answer_dialog("Hello", [&](DialogAnswer& a) {
        // Found by its class, and only while the Hello screen is open, since the main window is
        // gone when run_wizard returns.
        HWND main = FindWindowA(main_class, nullptr);
        visible = main && IsWindowVisible(main);
        kvt::testing::pump_messages();
        HDC dc = GetDC(main);
        // LOGO.BMP's blue, its yellow band (rows 9 to 14), and the next tile's band.
        seen = {GetPixel(dc, 1, 1), GetPixel(dc, 1, 10), GetPixel(dc, 97, 34)};
        ReleaseDC(main, dc);
        a.press(1);
    });
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "ONE.SEQ C:\\WIZ"), 0);
    EXPECT_TRUE(visible) << "a wallpaper shows the main window";
    EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(0, 60, 200), RGB(255, 220, 0), RGB(255, 220, 0)}));
    EXPECT_EQ(message_boxes(), std::vector<std::string>{});
}

TEST_F(WizardProgram, TheUnpackOptionUnpacksTheActionArchiveSafely) {
    // The second member's name climbs out of the directory: unpacked in C:\WIZ it would land in
    // C:\, which is where the test looks for it afterwards.
    std::string archive = zip_of({{"NEWS.TXT", "new version\r\n"}, {"../OUTSIDE.TXT", "no"}});
    kvt::testing::write_root_file("c/WIZ/ACTION.PCA", archive);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WIZ"));
    // The sequence name stays "-d": without such a file the start ends there.
    kvt::testing::answer_with_button("Cannot find sequence file: C:\\WIZ\\-d", IDOK);
    // The unpacking comes before the search for the sequence, so NEWS.TXT must be there although
    // the start fails with 1.
    EXPECT_EQ(run_wizard(GetModuleHandleA(nullptr), "-d now"), 1);
    EXPECT_EQ(kvt::testing::read_file(root("c/WIZ/NEWS.TXT")), "new version\r\n");
    EXPECT_FALSE(std::filesystem::exists(root("c/OUTSIDE.TXT")));
    // The one box is about the sequence, so the member left out of the unpacking is passed over
    // without a message.
    EXPECT_EQ(message_boxes(), std::vector<std::string>{"Cannot find sequence file: C:\\WIZ\\-d"});
}
