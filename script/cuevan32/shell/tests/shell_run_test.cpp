// The program run headless on the script files beside this test, without a terminal (the
// command line names only the script): its error boxes, MESSAGE and INPUT dialogs, the Trace
// and Status windows, the control panel's buttons pressed while the script runs, program
// starts, and scripts that are binary, over-long or nested past the parser's limit.
#include "control_panel.h"
#include "cuevan_ids.h"
#include "cuevan_main.h"
#include "frame_window.h"
#include "log_windows.h"
#include "processor_state.h"
#include "program_host.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/dde.h"
#include "win/dlgs.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// The control panel's status line as it shows.
std::string panel_status() {
    // The buffer starts zeroed, so a panel that does not exist yet, or one already destroyed,
    // reads as an empty string. Callers can then compare the text without checking for the panel
    // first.
    std::array<char, 256> text{};
    if (HWND panel = cuevan::processor().panel; panel != nullptr)
        GetDlgItemTextA(panel, IDC_PANEL_STATUS, text.data(), int(text.size()));
    return text.data();
}

using namespace std::chrono_literals;
using kvt::testing::DialogAnswer;

// Runs the whole program inside the test process: a script is written below c/SCRIPTS, CuevanMain
// runs on this thread until the program ends, and the dialogs recorded meanwhile are checked
// afterwards. Since CuevanMain blocks, answers and a Driver must be set up before the run is
// started.
class ShellRun : public ::testing::Test {
  protected:
    // Answers registered by an earlier test would press buttons in this one, so they go first. The
    // ten seconds bound a dialog that no answer matches; tests look at timed_out to tell such a
    // dialog from an answered one.
    void SetUp() override {
        kvt::testing::clear_dialog_answers();
        kvt::testing::set_unanswered_limit(10s);
    }

    // Copies a fixture below C:\SCRIPTS and runs the program on it; its exit code.
    int run_fixture(const std::string& name) {
        // The fixture lies in the source tree, while the program opens its script by a DOS path,
        // so the text is first written to the place where C:\SCRIPTS is looked up.
        write_script(name, kvt::testing::read_file(std::string(CUEVAN32_SCRIPTS_DIR) + "/" + name));
        return run_path("C:\\SCRIPTS\\" + name);
    }
    void write_script(const std::string& name, const std::string& text) {
        kvt::testing::write_root_file("c/SCRIPTS/" + name, text);
    }
    int run_path(const std::string& dos_path) {
        // The length goes before the text, as the command line's reader expects: step.sqv gives
        // "19 C:\SCRIPTS\step.sqv", 11 characters of folder and 8 of name. No service, topic or
        // handle follows, so the run has no terminal.
        const std::string line = std::to_string(dos_path.size()) + " " + dos_path;
        return cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
    }

    // Message boxes shown, as "caption|text".
    static std::vector<std::string> boxes() {
        // Dialogs made from a template, such as INPUT_BOX, are left out. The order of showing is
        // kept, and tests compare against it.
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box) out.push_back(shown.caption + "|" + shown.message);
        return out;
    }
};

// The exit code is 0 although the script failed, so the box is what tells a failed run from a good
// one.
TEST_F(ShellRun, SyntaxAndRangeErrorsEndTheRunWithTheirBox) {
    struct Case {
        const char* script;
        const char* box;
    } cases[] = {
        {"syntax_error.sqv", "Script Cuevane|syntax error\nLine Number = 3\n#r = (1 + 2"},
        {"range_error.sqv", "Script Cuevane|Out of range index or value\nLine Number = 3\n"
                            "%a[#i] = 1"},
    };
    for (const Case& c : cases) {
        // The checks below expect exactly one box for this case, so nothing of the previous case
        // may still be on record.
        kvt::testing::clear_dialog_answers();
        kvt::testing::answer_with_button("Script Cuevane", IDOK);
        EXPECT_EQ(run_fixture(c.script), 0);
        // The line after the error never runs: its MESSAGE would be a second box.
        const auto shown = boxes();
        // This must be an ASSERT: the next lines index the first box, which does not exist when
        // none was shown.
        ASSERT_EQ(shown.size(), 1u) << c.script;
        // Compares just the beginning, as long as the expected text; whatever the box adds after
        // the quoted script line is not checked.
        EXPECT_EQ(shown[0].substr(0, std::string(c.box).size()), c.box);
        EXPECT_FALSE(kvt::testing::shown_dialogs()[0].timed_out);
    }
}

TEST_F(ShellRun, MessageAndInputDialogsGiveTheButtonAndTheText) {
    // The handlers below run inside run_fixture, from the dialogs' own message loops, and fill
    // these by reference. They are complete once the run has returned.
    std::vector<std::string> answers, prompts;
    char password_char = 0;
    kvt::testing::answer_with_button("Go on?", IDYES);
    // The script shows each result in a box captioned "Answer", which is how the test learns what
    // MESSAGE and INPUT stored.
    kvt::testing::answer_dialog("Answer", [&](DialogAnswer& box) {
        answers.push_back(box.shown().message);
        box.press(IDOK);
    });
    // The three INPUT dialogs have different captions, so one handler is registered under
    // INPUT_BOX and tells them apart by caption. The prompt and both button texts are noted before
    // a button is pressed, because the controls are gone afterwards.
    kvt::testing::answer_dialog("INPUT_BOX", [&](DialogAnswer& dialog) {
        const std::string caption = dialog.shown().caption;
        prompts.push_back(caption + ":" + dialog.text(IDC_INPUT_PROMPT) + ":" +
                          dialog.text(IDC_INPUT_POSITIVE) + "/" + dialog.text(IDC_INPUT_NEGATIVE));
        if (caption == "Number") {
            EXPECT_EQ(dialog.text(IDC_INPUT_EDIT), "5") << "the default text";
            // Not a number on purpose: pressing the positive button must still end the dialog, and
            // the script then sees -32767.
            dialog.set_text(IDC_INPUT_EDIT, "abc");
            dialog.press(IDC_INPUT_POSITIVE);
        } else if (caption == "Secret") {
            // EM_GETPASSWORDCHAR gives 0 for an edit that shows its text plainly, so the '*'
            // expected below proves that the typing is masked.
            password_char = char(
                SendMessageA(GetDlgItem(dialog.hwnd(), IDC_INPUT_EDIT), EM_GETPASSWORDCHAR, 0, 0));
            dialog.set_text(IDC_INPUT_EDIT, "pw");
            dialog.press(IDC_INPUT_POSITIVE);
        } else {
            EXPECT_EQ(GetDlgItem(dialog.hwnd(), IDC_INPUT_EDIT), nullptr) << "YES_NO has no edit";
            dialog.press(IDC_INPUT_NEGATIVE);
        }
    });
    EXPECT_EQ(run_fixture("dialogs.sqv"), 0);
    // MESSAGE gives the system's code (6 Yes); a number that is not one stores -32767; YES_NO
    // asks "prompt value ?" and No gives 2.
    EXPECT_EQ(answers, (std::vector<std::string>{"6", "-32767", "pw", "2"}));
    EXPECT_EQ(prompts,
              (std::vector<std::string>{"Number:How many:OK/Cancel", "Secret:Password:OK/Cancel",
                                        "Confirm:Keep pw ?:&Yes/&No"}));
    EXPECT_EQ(password_char, '*');
    for (const auto& shown : kvt::testing::shown_dialogs()) EXPECT_FALSE(shown.timed_out);
}

} // namespace

namespace {

// Runs `step` on a 20 ms thread timer while the program runs, until it returns true; after
// ten seconds it gives up, notes it and cancels the script.
class Driver {
  public:
    // The timer belongs to no window, so its ticks arrive through whatever message loop this
    // thread is running: the script's pump, the main loop or a dialog. The step therefore runs on
    // the script's own thread and needs no locks, but it must return quickly, because the script
    // stands still meanwhile.
    explicit Driver(std::function<bool()> step) : step_(std::move(step)) {
        current() = this;
        deadline_ = GetTickCount() + 10000;
        timer_ = SetTimer(nullptr, 0, 20, &Driver::tick);
    }
    // A tick already queued can still be dispatched after KillTimer, so the pointer is cleared as
    // well and tick() checks it for null.
    ~Driver() {
        KillTimer(nullptr, timer_);
        current() = nullptr;
    }
    bool finished() const { return finished_; }
    // Read this after the run: true means the step never reported success in time, and what the
    // run did afterwards came from StopScript.
    bool gave_up() const { return gave_up_; }

  private:
    // A timer callback receives no user pointer, so the running driver is found through this one
    // static. Two drivers alive at once would overwrite each other's entry.
    static Driver*& current() {
        static Driver* driver = nullptr;
        return driver;
    }
    // The step is tried before the deadline is looked at, so a step that succeeds on a late tick
    // still counts as a success. Once finished, later ticks do nothing until the destructor stops
    // the timer.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        Driver* d = current();
        if (d == nullptr || d->finished_ || d->busy_) return;
        d->busy_ = true; // a step that shows a box would run the timer again inside it
        if (d->step_()) {
            d->finished_ = true;
        } else if (GetTickCount() > d->deadline_) {
            // Marking it finished too makes StopScript run once rather than on each later tick.
            // Stopping the script lets CuevanMain return, so the test fails with a message instead
            // of hanging.
            d->gave_up_ = d->finished_ = true;
            cuevan::StopScript();
        }
        d->busy_ = false;
    }

    std::function<bool()> step_;
    DWORD deadline_ = 0;
    UINT_PTR timer_ = 0;
    bool finished_ = false;
    bool gave_up_ = false;
    bool busy_ = false;
};

// BM_CLICK is sent, not posted, so the panel has handled the click when this returns and a caller
// may read the buttons' new state at once.
void press(int id) {
    SendMessageA(GetDlgItem(cuevan::processor().panel, id), BM_CLICK, 0, 0);
}

bool enabled(int id) {
    return IsWindowEnabled(GetDlgItem(cuevan::processor().panel, id));
}

// Pause, Continue and Step as "PCS", a letter when enabled and "-" when not.
std::string buttons() {
    // For example "P-S" while a script runs freely and "-CS" while it is paused or stepping.
    return std::string(enabled(IDC_PANEL_PAUSE) ? "P" : "-") +
           (enabled(IDC_PANEL_CONTINUE) ? "C" : "-") + (enabled(IDC_PANEL_STEP) ? "S" : "-");
}

// A missing window gives "(none)", which keeps it apart from a window that exists and is empty.
// The buffer has one place more for the terminating null and is then cut to what was copied: "one"
// with CR LF needs 6 places and ends as 5 characters.
std::string window_text(HWND window) {
    if (window == nullptr) return "(none)";
    std::string text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(window, text.data(), int(text.size()))));
    return text;
}

std::string status_text() {
    return window_text(cuevan::LogEdit(cuevan::ScriptWindow::status));
}

TEST_F(ShellRun, StepRunsOneLinePerPressAndContinueRunsOn) {
    bool done = false;
    kvt::testing::answer_dialog("Done", [&](DialogAnswer& box) {
        done = true;
        box.press(IDOK);
    });
    // Each stage waits until the script holds at the next line, checks what ran, and presses.
    const std::vector<std::string> expected = {"", "one\r\n", "one\r\ntwo\r\n"};
    std::vector<std::string> seen, states;
    int stage = 0, held_ticks = 0;
    Driver driver([&] {
        if (panel_status() != "Press The Step Button") return false;
        // Held for a few ticks in a row: the script really waits for the button.
        if (status_text() != expected[size_t(stage)] || ++held_ticks < 3) return false;
        held_ticks = 0;
        seen.push_back(status_text());
        states.push_back(buttons());
        // Stages 0 and 1 press Step, each releasing one line; at stage 2 the count reaches 3 and
        // Continue is pressed instead. The step then returns true and is not called again, so the
        // index into expected stays below 3.
        if (++stage < 3) {
            press(IDC_PANEL_STEP);
            return false;
        }
        press(IDC_PANEL_CONTINUE);
        return true;
    });
    EXPECT_EQ(run_fixture("step.sqv"), 0);
    EXPECT_FALSE(driver.gave_up()) << "stage " << stage << ", status " << status_text();
    EXPECT_EQ(seen, expected);
    // In step mode Pause is off and Continue and Step are on.
    EXPECT_EQ(states, (std::vector<std::string>{"-CS", "-CS", "-CS"}));
    EXPECT_TRUE(done) << "Continue ran the rest of the script";
}

// The script is paused in the middle of a PAUSE countdown, held for longer than that countdown
// lasts, and then continued. The box after the PAUSE marks the moment at which the countdown
// really ended.
TEST_F(ShellRun, PauseFreezesACountdownAndContinueResumesIt) {
    DWORD shown_at = 0;
    kvt::testing::answer_dialog("Done", [&](DialogAnswer& box) {
        shown_at = GetTickCount();
        box.press(IDOK);
    });
    DWORD paused_at = 0;
    std::string while_paused, buttons_paused, buttons_running, status_paused, status_continued;
    Driver driver([&] {
        // Zero stands for "Pause not pressed yet". The first stage waits for the countdown to show
        // itself, because pressing earlier would pause the script before its PAUSE line and test
        // something else.
        if (paused_at == 0) {
            if (panel_status().substr(0, 11) != "Pausing for") return false;
            buttons_running = buttons();
            press(IDC_PANEL_PAUSE);
            paused_at = GetTickCount();
            buttons_paused = buttons();
            return false;
        }
        // Held well past the one second of the PAUSE: the box must not come.
        if (GetTickCount() - paused_at < 1500) return false;
        // An empty status_paused marks the first tick after the hold, so this stage runs once; the
        // status read here makes it non-empty.
        if (status_paused.empty()) {
            while_paused = shown_at == 0 ? "held" : "ran";
            status_paused = std::string(panel_status());
            press(IDC_PANEL_CONTINUE);
            return false;
        }
        // The countdown goes on, and says so again.
        if (panel_status().substr(0, 11) != "Pausing for" && shown_at == 0) return false;
        status_continued = std::string(panel_status());
        return true;
    });
    EXPECT_EQ(run_fixture("pause.sqv"), 0);
    EXPECT_FALSE(driver.gave_up());
    EXPECT_EQ(buttons_running, "P-S");
    EXPECT_EQ(buttons_paused, "-CS");
    EXPECT_EQ(while_paused, "held");
    EXPECT_EQ(status_paused, "Paused") << "the status says the script is paused";
    EXPECT_EQ(status_continued.substr(0, 11), "Pausing for");
    ASSERT_NE(shown_at, 0u) << "Continue resumed the countdown";
    // Even a countdown that started afresh would pass this; it proves that the box came after the
    // hold of 1500 ms, not during it.
    EXPECT_GE(shown_at - paused_at, 1500u);
}

// The Trace and Status windows show whole lines, at least five of them each, in every
// arrangement of the two: no line is cut at a window's foot.
TEST_F(ShellRun, TraceAndStatusWindowsShowWholeLines) {
    write_script("lines.sqv", "TRACE ON\nSTATUS ON\nSTATUS WRITE \"one\"\n"
                              "MESSAGE \"Check\" \"tiled\" OK\n"
                              "MESSAGE \"Check\" \"split\" OK\n"
                              "MESSAGE \"Check\" \"cascaded\" OK\n");
    std::vector<std::string> faults;
    int round = 0;
    // Called once for each of the three boxes. It measures the arrangement now on screen and then
    // switches to the next one before pressing OK, so the following MESSAGE finds the new
    // arrangement in place.
    kvt::testing::answer_dialog("Check", [&](DialogAnswer& box) {
        // Indexed by round: after "tiled" comes the vertical split, after "split" the cascade, and
        // 0 after "cascaded" changes nothing. A fourth "Check" box in the script would need a
        // fourth entry.
        static const UINT next[] = {IDM_VERTICAL_TILE, IDM_CASCADE, 0};
        for (cuevan::ScriptWindow which :
             {cuevan::ScriptWindow::trace, cuevan::ScriptWindow::status}) {
            HWND edit = cuevan::LogEdit(which);
            HDC dc = GetDC(edit);
            // A fresh device context has the system font, not the edit's, so the edit's own font
            // must be selected before its line height is measured.
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
            TEXTMETRICA metrics{};
            GetTextMetricsA(dc, &metrics);
            ReleaseDC(edit, dc);
            RECT shown{};
            GetClientRect(edit, &shown);
            // Keeps the remainder and the division below defined if the metrics could not be read
            // and the height stayed 0.
            const int line = std::max(1, int(metrics.tmHeight));
            // With 16-pixel lines a client height of 80 passes, being exactly five lines; 85 would
            // show 5 pixels of a cut sixth line, and 64 would hold four lines only.
            if (shown.bottom % line != 0 || shown.bottom / line < 5)
                faults.push_back(box.shown().message + ": " + std::to_string(shown.bottom) +
                                 " pixels of " + std::to_string(line) + "-pixel lines");
        }
        if (next[round] != 0)
            SendMessageA(cuevan::processor().frame, WM_SYSCOMMAND, next[round], 0);
        ++round;
        box.press(IDOK);
    });
    EXPECT_EQ(run_path("C:\\SCRIPTS\\lines.sqv"), 0);
    EXPECT_EQ(round, 3);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// The frame that a terminal starts opens beside the terminal's window where the screen has
// room, else over its client area, never over its caption and menu bar.
TEST(FramePlace, BesideOrOverTheTerminalsClientArea) {
    // The widths are shares of the screen so that the cases hold at any resolution. On 1200 pixels
    // the first pair takes 400 + 400 and fits side by side; the second takes 800 + 900 and cannot.
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* name;
        int terminal_width;
        int frame_width;
        bool beside;
    } cases[] = {
        {"room on the right", screen / 3, screen / 3, true},
        {"no room", screen * 2 / 3, screen * 3 / 4, false},
    };
    for (const Case& c : cases) {
        // The menu bar and the scroll bars make the client area clearly smaller than the window,
        // so a frame placed by the outer rectangle would fail the checks of the second case.
        HMENU menu = CreateMenu();
        AppendMenuA(menu, MF_STRING, 1, "&File");
        HWND terminal =
            CreateWindowA("STATIC", "Terminal", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 0, 0,
                          c.terminal_width, 300, nullptr, menu, nullptr, nullptr);
        HWND frame = CreateWindowA("STATIC", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, c.frame_width, 90,
                                   nullptr, nullptr, nullptr, nullptr);
        cuevan::PlaceFrameByTerminal(frame, terminal);
        RECT outer{}, placed{}, client{};
        GetWindowRect(terminal, &outer);
        GetWindowRect(frame, &placed);
        GetClientRect(terminal, &client);
        // GetClientRect gives sizes with a corner of 0,0, so the corner is converted to screen
        // coordinates and the client's width and height are added to it below. In the second case
        // the frame starts out wider than the terminal, so it also has to be narrowed to pass.
        POINT client_corner{0, 0};
        ClientToScreen(terminal, &client_corner);
        if (c.beside) {
            EXPECT_EQ(placed.left, outer.right) << c.name;
            EXPECT_EQ(placed.top, outer.top) << c.name;
        } else {
            EXPECT_GE(placed.top, client_corner.y) << c.name << ": below the menu bar";
            EXPECT_LT(placed.top, client_corner.y + client.bottom) << c.name;
            EXPECT_GE(placed.left, client_corner.x) << c.name;
            EXPECT_LE(placed.right, client_corner.x + client.right) << c.name;
        }
        DestroyWindow(frame);
        // Destroying the window destroys the menu attached to it, so the menu is not destroyed
        // separately.
        DestroyWindow(terminal);
    }
}

enum class Ending { cancel_button, escape_key, close_frame, quit_message };

TEST_F(ShellRun, CancelEndsEveryKindOfWait) {
    SYSTEMTIME now{};
    // Taken when the test starts, so that the SUSPEND case can name the current hour.
    GetLocalTime(&now);
    struct Case {
        const char* name;
        std::string script;
        bool pause_first;
        Ending ending;
    } cases[] = {
        {"endless loop", ":top:\nGOTO :top:\n", false, Ending::cancel_button},
        {"long pause", "PAUSE 1000\n", false, Ending::escape_key},
        {"step wait", "STEP ON\nSTATUS ON\nSTATUS WRITE \"x\"\n", false, Ending::cancel_button},
        {"paused", ":top:\nGOTO :top:\n", true, Ending::cancel_button},
        // The minute never comes within the hour, so this waits until the hour turns.
        {"suspend", "SUSPEND " + std::to_string(now.wHour) + " 60\n", false, Ending::cancel_button},
        // The frame closed, or the program told to quit, while the script runs.
        {"closed", "PAUSE 1000\n", false, Ending::close_frame},
        {"quit", ":top:\nGOTO :top:\n", false, Ending::quit_message},
        {"quit while paused", "PAUSE 1000\n", true, Ending::quit_message},
    };
    for (const Case& c : cases) {
        kvt::testing::clear_dialog_answers();
        // Whatever the wait, the script goes on to a MESSAGE. A wait that merely ended early,
        // without ending the run, would therefore show a box and fail the case.
        write_script("cancel.sqv", c.script + "MESSAGE \"After\" \"not reached\" OK\n");
        int ticks = 0;
        Driver driver([&] {
            HWND frame = cuevan::processor().frame;
            // Ticks come about 20 ms apart: Pause is pressed at the fifth, and the ending follows
            // at the tenth, which leaves the script some 100 ms to settle in its paused state.
            if (++ticks == 5 && c.pause_first) press(IDC_PANEL_PAUSE);
            if (ticks < 10) return false;
            switch (c.ending) {
            case Ending::cancel_button:
                press(IDC_PANEL_CANCEL);
                break;
            case Ending::escape_key:
                // Posted, because accelerators are translated from messages taken off the queue; a
                // key sent straight to the window would bypass DispatchProcessorMessage. The last
                // value is the key data: repeat count 1 in the low word and scan code 1, Escape,
                // above it.
                PostMessageA(frame, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                break;
            case Ending::close_frame:
                PostMessageA(frame, WM_CLOSE, 0, 0);
                break;
            case Ending::quit_message:
                // The code 3 must not come out as the exit code: PumpMessages turns the WM_QUIT
                // into a WM_SCRIPT_QUIT to the frame without passing the code on, and the run is
                // expected to return 0.
                PostQuitMessage(3);
                break;
            }
            return true;
        });
        const DWORD started = GetTickCount();
        EXPECT_EQ(run_path("C:\\SCRIPTS\\cancel.sqv"), 0) << c.name;
        EXPECT_FALSE(driver.gave_up()) << c.name;
        // Far below the 1000 seconds of the long pauses, and also below the driver's ten, so a run
        // ended by the driver giving up cannot pass.
        EXPECT_LT(GetTickCount() - started, 5000u) << c.name;
        EXPECT_TRUE(boxes().empty()) << c.name << ": the line after the wait ran";
    }
}

TEST_F(ShellRun, WindowCommandsActOnTheFrameAndItsChildren) {
    std::vector<std::string> checks, values;
    // Serves both "Check" boxes, so the windows are inspected while the script is held in its
    // MESSAGE. The trace text is read first, before the status edit is sent its keys.
    kvt::testing::answer_dialog("Check", [&](DialogAnswer& box) {
        const cuevan::ScriptProcessorState& p = cuevan::processor();
        std::string trace = window_text(cuevan::LogEdit(cuevan::ScriptWindow::trace));
        // The user can scroll and copy but not edit: typed keys, Backspace and paste are
        // swallowed by the edit's subclass.
        if (HWND edit = cuevan::LogEdit(cuevan::ScriptWindow::status); edit != nullptr) {
            // These are sent directly to the edit and handled before SendMessage returns, so the
            // status text read just below would already show a change.
            SendMessageA(edit, WM_KEYDOWN, VK_BACK, 0);
            SendMessageA(edit, WM_CHAR, 'x', 0);
            SendMessageA(edit, WM_PASTE, 0, 0);
        }
        checks.push_back(box.shown().message + ": status=" + status_text() +
                         " trace=" + (p.trace_open ? "open" : "closed"));
        // The 21 characters compared are the first two lines: "STATUS ON" with CR LF is 11 and
        // "TRACE ON" with CR LF is 10.
        if (box.shown().message == "open") {
            // Every line read so far, up to the MESSAGE itself, each ending in CR LF.
            EXPECT_EQ(trace.substr(0, 21), "STATUS ON\r\nTRACE ON\r\n");
            EXPECT_NE(trace.find("#q = MOVE QV 1 2 3 4\r\nMESSAGE \"Check\" \"open\" OK\r\n"),
                      std::string::npos)
                << trace;
        }
        box.press(IDOK);
    });
    kvt::testing::answer_dialog("Value", [&](DialogAnswer& box) {
        values.push_back(box.shown().message);
        box.press(IDOK);
    });
    EXPECT_EQ(run_fixture("windows.sqv"), 0);
    EXPECT_EQ(checks, (std::vector<std::string>{"open: status=hello\r\n42\r\n trace=open",
                                                "cleared: status=kept\r\n trace=closed"}));
    // MOVE CUEVANE placed the frame; MOVE QV without a terminal handle gives -1.
    EXPECT_EQ(values, (std::vector<std::string>{"10020", "500300", "-1"}));
}

TEST_F(ShellRun, ExecStartsAProgramWithoutAShellAndTheScriptWaitsForIt) {
    const std::string dir = kvt::testing::root_dir() + "/c/SCRIPTS";
    // A shell would take the ";" as the end of the command and create a file named "done". The
    // file with the full name appears only when the text reaches touch as a single argument.
    const std::string done = dir + "/done;echo";
    const std::string done_in_script = "C:\\\\SCRIPTS\\\\done;echo"; // escaped backslashes
    // EXEC does not wait for the program, so the script polls with FILETYPE, which gives -1 while
    // the file is missing. The counter bounds the wait: passes 1 to 19 may pause for a second
    // each, pass 20 falls through, and a file that never came would show "-1". Comparisons are
    // turned into text, so "1" means true.
    write_script("exec.sqv", "DECLARE #r #i $text\n"
                             "#r = EXEC \"/usr/bin/touch " +
                                 done +
                                 "\"\n"
                                 "#i = INT2STR $text #r > 31\n"
                                 "MESSAGE \"Value\" $text OK\n"
                                 "#i = 0\n"
                                 ":wait:\n"
                                 "#i = #i + 1\n"
                                 "#r = FILETYPE \"" +
                                 done +
                                 "\"\n"
                                 "IF (#r == -1 & #i < 20) PAUSE 1\n"
                                 "IF (#r == -1 & #i < 20) GOTO :wait:\n"
                                 "#i = INT2STR $text #r\n"
                                 "MESSAGE \"Value\" $text OK\n"
                                 "#r = EXEC MINIMIZE \"C:\\\\NOWHERE\\\\NOTHING.EXE\"\n"
                                 "#i = INT2STR $text #r < 32\n"
                                 "MESSAGE \"Value\" $text OK\n");
    std::vector<std::string> values;
    kvt::testing::answer_dialog("Value", [&](DialogAnswer& box) {
        values.push_back(box.shown().message);
        box.press(IDOK);
    });
    EXPECT_EQ(run_path("C:\\SCRIPTS\\exec.sqv"), 0);
    for (const auto& box : kvt::testing::shown_dialogs())
        EXPECT_FALSE(box.timed_out) << box.caption << ": " << box.message;
    // Started (above 31); the file named with a ";" exists, so no shell split the command;
    // a missing program gives a code below 32.
    EXPECT_EQ(values, (std::vector<std::string>{"1", "0", "1"}));
}

TEST_F(ShellRun, BadScriptsEndWithAClearBoxAndNeverHang) {
    std::string nested = "DECLARE #r\n";
    // All the IFs form one statement on one line of 70,000 characters, so the parser must stack
    // every one of them before it meets the assignment. The expected message shows that the
    // nesting stops it, not the length of the line.
    for (int i = 0; i < 10000; ++i) nested += "IF (1) ";
    nested += "#r = 1\n";
    // The length is given because the text holds null bytes, at which a plain conversion would
    // stop. The literal is split after "\x7f" because E is a hex digit and would otherwise be read
    // as part of the escape.
    const std::string binary("\x7f"
                             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\n",
                             21);
    struct Case {
        const char* name;
        std::string script; // empty: no file at all
        const char* first_line;
    } cases[] = {
        {"missing file", "", "Error Reading File"},
        {"binary", binary, "Invalid character in script"},
        {"long line", std::string(100000, 'A') + "\n", "Invalid reserverd word, too long"},
        {"nested", nested, "pcyacc internal stack overflow"},
        {"unterminated string", "MESSAGE \"a\" \"b OK\n", "EOL before end of string constant"},
        {"missing label", "GOTO :nowhere:\n", "Undefined Label - nowhere"},
    };
    for (const Case& c : cases) {
        kvt::testing::clear_dialog_answers();
        kvt::testing::answer_with_button("Script Cuevane", IDOK);
        // The missing-file case has a name of its own, since bad.sqv is left behind by the other
        // cases.
        const std::string name = std::string(c.script.empty() ? "absent" : "bad") + ".sqv";
        if (!c.script.empty())
            write_script(name, c.script + "MESSAGE \"After\" \"not reached\" OK\n");
        EXPECT_EQ(run_path("C:\\SCRIPTS\\" + name), 0) << c.name;
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        // Just the first line is compared, up to the line break; the lines after it vary with the
        // script.
        EXPECT_EQ(shown[0].substr(0, shown[0].find('\n')),
                  std::string("Script Cuevane|") + c.first_line)
            << c.name;
        if (c.script.empty()) {
            EXPECT_EQ(shown[0], "Script Cuevane|Error Reading File\nC:\\SCRIPTS\\absent.sqv");
        }
    }
}

TEST_F(ShellRun, CommandLinesWithTwoOrThreeTextsShowWhatWasFound) {
    std::vector<std::string> shown;
    for (const char* key : {"Arg Count = 2", "7 x y.sqv 8 trmvue32", "x y.sqv", "trmvue32", ""})
        kvt::testing::answer_with_button(key, IDOK);
    kvt::testing::answer_with_button("Script", IDOK);
    kvt::testing::answer_with_button("DDE Topic", IDOK);
    kvt::testing::answer_with_button("TS Window Handle", IDOK);
    EXPECT_EQ(
        cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, "7 x y.sqv 8 trmvue32", SW_SHOW), 0);
    // The 7 covers "x y.sqv" with its blank, so two texts are found. The topic and the window
    // handle stay empty, yet their boxes are still shown, and no script is run.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"Script|Arg Count = 2", "Script|7 x y.sqv 8 trmvue32",
                                        "Script File|x y.sqv", "Application Name|trmvue32",
                                        "DDE Topic|", "TS Window Handle|"}));
    for (const auto& box : kvt::testing::shown_dialogs()) EXPECT_FALSE(box.timed_out);
}

TEST_F(ShellRun, WithoutATerminalToConnectToTheScriptDoesNotRun) {
    kvt::testing::answer_with_button("Connection failed", IDOK);
    write_script("logon.sqv", "MESSAGE \"After\" \"not reached\" OK\n");
    const std::string line = "19 C:\\SCRIPTS\\logon.sqv 8 trmvue32 7 nothere 4097";
    EXPECT_EQ(cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW), 0);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Connection failed"), std::string::npos) << shown[0];
}

} // namespace

namespace {

// FALSE asks for the menu the window is using; TRUE would reset it and lose the program's entries.
// The range keeps the program's own commands and drops separators and the system's entries, so a
// new command must have an id between these two to be seen here.
std::vector<UINT> system_menu_ids(HWND frame) {
    std::vector<UINT> ids;
    HMENU menu = GetSystemMenu(frame, FALSE);
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (UINT id = GetMenuItemID(menu, i); id >= IDM_ABOUT && id <= IDM_VERTICAL_TILE)
            ids.push_back(id);
    return ids;
}

// Started without a command line the program waits; Open on the system menu exists only when
// the settings allow it, starts in SQVDIR and runs the chosen script with no terminal.
TEST_F(ShellRun, OpenFromTheSystemMenuRunsTheChosenScript) {
    // The refused round comes first. The settings file is rewritten in both rounds, so the key
    // that allows Open is present in the second alone.
    for (bool allowed : {false, true}) {
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file(
            "c/WINDOWS/KVTPRO.INI",
            std::string("[ScriptCuevane]\nSQVDIR=C:\\SCRIPTS ; the scripts\n") +
                (allowed ? "AllowOpenFromSystem=1\n" : ""));
        write_script("opened.sqv", "MESSAGE \"Opened\" \"ran\" OK\n");
        std::string shown_dir;
        bool ran = false;
        kvt::testing::answer_dialog("Open", [&](DialogAnswer& dialog) {
            shown_dir = dialog.text(stc1);
            // A bare file name is enough only if the dialog really stands in SQVDIR, so the script
            // running confirms the folder shown in the dialog.
            dialog.set_text(edt1, "opened.sqv");
            dialog.press(IDOK);
        });
        kvt::testing::answer_dialog("Opened", [&](DialogAnswer& box) {
            ran = true;
            box.press(IDOK);
        });
        std::vector<UINT> menu;
        int ticks = 0;
        Driver driver([&] {
            HWND frame = cuevan::processor().frame;
            if (++ticks == 1) {
                menu = system_menu_ids(frame);
                // Posted, not sent: a sent command would run the Open dialog inside this tick, and
                // the driver would stay busy until the dialog and the script had ended.
                if (allowed) PostMessageA(frame, WM_SYSCOMMAND, IDM_OPEN, 0);
                return false;
            }
            // With Open allowed, the frame is closed once the script's box has come; without it,
            // the second tick closes it. Started without a script, the program would otherwise
            // wait forever.
            if (allowed && !ran) return false;
            PostMessageA(frame, WM_CLOSE, 0, 0);
            return true;
        });
        EXPECT_EQ(cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW), 0);
        EXPECT_FALSE(driver.gave_up());
        std::vector<UINT> expected = {IDM_CASCADE, IDM_TILE,        IDM_VERTICAL_TILE,
                                      IDM_ARRANGE, IDM_NEXT_WINDOW, IDM_RESTORE_WINDOW,
                                      IDM_ABOUT};
        if (allowed) expected.insert(expected.begin(), IDM_OPEN);
        EXPECT_EQ(menu, expected);
        EXPECT_EQ(ran, allowed);
        if (allowed) {
            // The setting in the file carries a comment, so this also shows that the blank and the
            // text from ";" on are dropped from the folder.
            EXPECT_EQ(shown_dir, "C:\\SCRIPTS");
        }
    }
}

} // namespace

namespace {

TEST_F(ShellRun, StartSettingShowsTheFrameMinimizedOrMaximized) {
    struct Case {
        // "maxi" shows that the setting need not be the full word.
        const char* start;
        const char* shown;
    } cases[] = {{"Minimized", "iconic"}, {"maxi", "zoomed"}, {"Normal", "normal"}};
    for (const Case& c : cases) {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      std::string("[ScriptCuevane]\nStart=") + c.start + "\n");
        std::string shown;
        Driver driver([&] {
            HWND frame = cuevan::processor().frame;
            shown = IsIconic(frame) ? "iconic" : IsZoomed(frame) ? "zoomed" : "normal";
            PostMessageA(frame, WM_CLOSE, 0, 0);
            return true;
        });
        // The show command asks for a normal window in all three cases, so a minimized or
        // maximized frame can come only from the setting.
        EXPECT_EQ(cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
        EXPECT_EQ(shown, c.shown) << c.start;
    }
}

} // namespace

namespace {

// A stand-in for the terminal's main window in another process: it writes its handle to
// "terminal.hwnd" and notes being minimized in "terminal.min", then waits to be closed.
LRESULT CALLBACK stand_in_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The window lives in another process, so a file is how the test learns that the minimize
    // request was really handled there.
    if (message == WM_SIZE && wparam == SIZE_MINIMIZED)
        kvt::testing::write_root_file("terminal.min", "1");
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The body of the child process that spawn_child("terminal_window") starts. It returns 0 once its
// window has been closed, and the tests check that code.
KVT_CHILD_MAIN(terminal_window) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = stand_in_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StandInTerminal";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("StandInTerminal", "Terminal", WS_OVERLAPPEDWINDOW, 50, 60, 320,
                                240, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    // Written after ShowWindow, so a test that has read the handle finds a window that is already
    // shown. The handle goes out as a decimal number, the form in which a command line carries it.
    kvt::testing::write_root_file("terminal.hwnd", std::to_string(static_cast<unsigned long>(
                                                       reinterpret_cast<std::uintptr_t>(window))));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// The QV statements reach the terminal's window in its own process through the handle of the
// command line.
TEST_F(ShellRun, TerminalWindowStatementsActOnTheHandleOfTheCommandLine) {
    const std::string root = kvt::testing::root_dir();
    const pid_t child = kvt::testing::spawn_child("terminal_window");
    HWND terminal = nullptr;
    // Waits up to 5 seconds, 250 tries of 20 ms, for the child to write its handle. The empty text
    // must be skipped, because std::stoul throws on it.
    for (int i = 0; i < 250 && terminal == nullptr; ++i) {
        const std::string text = kvt::testing::read_file(root + "/terminal.hwnd");
        if (!text.empty()) terminal = reinterpret_cast<HWND>(std::uintptr_t(std::stoul(text)));
        Sleep(20);
    }
    ASSERT_NE(terminal, nullptr) << "the stand-in never showed its window";

    // The host's methods are called directly here, without a script or CuevanMain, so the state
    // that the command line would set is filled in by hand.
    cuevan::ScriptProcessorState& p = cuevan::processor();
    cuevan::ScriptHost& host = cuevan::program_host();
    // The window is valid at this point, so the -1 expected below can come only from the missing
    // flag.
    p.has_terminal_handle = false;
    p.terminal_window = terminal;
    EXPECT_EQ(host.move_window(cuevan::ScriptWindow::terminal, {1, 2, 3, 4}), -1)
        << "without a handle on the command line the QV statements do nothing";
    p.has_terminal_handle = true;
    EXPECT_EQ(host.move_window(cuevan::ScriptWindow::terminal, {10, 20, 300, 200}), 0);
    const cuevan::WindowRect rect = host.window_rect(cuevan::ScriptWindow::terminal);
    // Left and top are packed into one number, 10 * 1000 + 20 = 10020, and the size likewise, 300
    // * 1000 + 200 = 300200, so one comparison covers two values.
    EXPECT_EQ(rect.left * 1000 + rect.top, 10020);
    EXPECT_EQ(rect.width * 1000 + rect.height, 300200);
    host.window_action(cuevan::ScriptWindow::terminal, cuevan::WindowAction::hide);
    EXPECT_FALSE(IsWindowVisible(terminal));
    host.window_action(cuevan::ScriptWindow::terminal, cuevan::WindowAction::unhide);
    EXPECT_TRUE(IsWindowVisible(terminal));
    host.window_action(cuevan::ScriptWindow::terminal, cuevan::WindowAction::minimize);
    std::string minimized;
    // The child handles the minimize in its own time, so its note is waited for rather than
    // expected at once.
    for (int i = 0; i < 250 && minimized.empty(); ++i) {
        minimized = kvt::testing::read_file(root + "/terminal.min");
        Sleep(20);
    }
    EXPECT_EQ(minimized, "1");
    // Closing leads through the default handling to WM_DESTROY, which ends the child's message
    // loop; waiting for the child keeps it from outliving the test.
    PostMessageA(terminal, WM_CLOSE, 0, 0);
    EXPECT_EQ(kvt::testing::wait_child(child, std::chrono::seconds(10)), 0);
}

// Another process's terminal answers on the service and topic of the command line, but the
// window of the command line is a third program's: the script is refused, and says why.
TEST_F(ShellRun, AScriptRunsOnlyAgainstTheTerminalOfItsCommandLine) {
    const std::string root = kvt::testing::root_dir();
    const pid_t child = kvt::testing::spawn_child("terminal_window");
    HWND stand_in = nullptr;
    for (int i = 0; i < 250 && stand_in == nullptr; ++i) {
        const std::string text = kvt::testing::read_file(root + "/terminal.hwnd");
        if (!text.empty()) stand_in = reinterpret_cast<HWND>(std::uintptr_t(std::stoul(text)));
        Sleep(20);
    }
    ASSERT_NE(stand_in, nullptr) << "the stand-in never showed its window";

    // The other terminal, in this process: any topic of the service is taken.
    static int connects = 0, disconnects = 0;
    DWORD server = 0;
    ASSERT_EQ(DdeInitializeA(
                  &server,
                  [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                      // Counts the attempt and returns a non-zero value, which accepts the
                      // conversation. The server must accept, so that the refusal expected below
                      // comes from the program's own check and not from a failed connection.
                      if (type == XTYP_CONNECT) return HDDEDATA(uintptr_t(++connects > 0));
                      if (type == XTYP_DISCONNECT) ++disconnects;
                      return nullptr;
                  },
                  APPCMD_FILTERINITS, 0),
              UINT(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleA(server, "trmvue32", CP_WINANSI);
    // The callback is offered conversations for registered service names, so without this the
    // program would find no server at all and the case would not be reached.
    ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);
    HWND other_window = CreateWindowA("STATIC", "other terminal", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr, nullptr);

    kvt::testing::answer_with_button("Script Cuevane", IDOK);
    write_script("other.sqv", "MESSAGE \"After\" \"not reached\" OK\n");
    // Service and topic lead to the server in this process, while the handle belongs to the
    // child's window: the mismatch under test.
    const std::string line = "20 C:\\SCRIPTS\\other.sqv 8 trmvue32 4 loop " +
                             std::to_string(reinterpret_cast<std::uintptr_t>(stand_in));
    EXPECT_EQ(cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW), 0);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Connection failed: the terminal that started the script does not "
                            "answer"),
              std::string::npos)
        << shown[0];
    for (const auto& box : kvt::testing::shown_dialogs()) EXPECT_FALSE(box.timed_out);
    // The other terminal was asked and let go at once: its disconnect is dispatched here, in
    // this process's message loop, once it arrives.
    EXPECT_EQ(connects, 1);
    MSG msg;
    // At most 500 waits of 20 ms, ten seconds in all. The wait returns early when a message
    // arrives, and messages must be dispatched here because the DDE callback is called from this
    // thread's loop.
    for (int i = 0; i < 500 && disconnects == 0; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (disconnects == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(disconnects, 1);

    DestroyWindow(other_window);
    // A null name withdraws every service name this server registered. It comes before
    // DdeUninitialize, while the instance id is still valid.
    DdeNameService(server, nullptr, nullptr, DNS_UNREGISTER);
    DdeUninitialize(server);
    PostMessageA(stand_in, WM_CLOSE, 0, 0);
    EXPECT_EQ(kvt::testing::wait_child(child, std::chrono::seconds(10)), 0);
}

} // namespace

namespace {

// A Status Window that fills its edit drops its oldest text and keeps taking the newest.
TEST_F(ShellRun, FullStatusWindowDropsItsOldestText) {
    // Writes a fixed line and a counter 2000 times, so the counter tells which part of the output
    // survived. The box at the end holds the script while the edit is read.
    write_script("flood.sqv", "DECLARE #i\n"
                              "STATUS ON\n"
                              ":top:\n"
                              "#i = #i + 1\n"
                              "STATUS WRITE \"twenty-four characters.\"\n"
                              "STATUS WRITE #i\n"
                              "IF (#i < 2000) GOTO :top:\n"
                              "MESSAGE \"Check\" \"full\" OK\n");
    std::string text;
    std::size_t limit = 0;
    kvt::testing::answer_dialog("Check", [&](DialogAnswer& box) {
        HWND edit = cuevan::LogEdit(cuevan::ScriptWindow::status);
        // The limit is asked from the edit itself, so the checks below follow it if the window is
        // given another size limit.
        limit = std::size_t(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
        text = window_text(edit);
        box.press(IDOK);
    });
    EXPECT_EQ(run_path("C:\\SCRIPTS\\flood.sqv"), 0);
    // 2000 pairs of lines are about 62,000 characters, twice what the edit holds.
    EXPECT_LE(text.size(), limit);
    // The text must also stay near the limit: dropping much more than needed, such as emptying the
    // window whenever it fills, could leave it short of this floor. The 32 leaves room for one
    // pair of lines, at most 23 + 2 + 4 + 2 = 31 characters.
    EXPECT_GT(text.size(), limit - 2048 - 32);
    const std::string tail =
        "twenty-four characters.\r\n1999\r\ntwenty-four characters.\r\n2000\r\n";
    // Must hold before the next line, where the subtraction would wrap around on a shorter text.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The line ends on both sides make this match the counter 1 alone, not 11 or 1001.
    EXPECT_EQ(text.find("\r\n1\r\n"), std::string::npos) << "the oldest lines went first";
}

} // namespace
