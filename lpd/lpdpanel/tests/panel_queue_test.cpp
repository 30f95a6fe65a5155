// The panel's queue windows with the real command processor and worker behind them: job lines
// as jobs enter, print and leave; the queue and job commands and what the worker then does;
// the log on screen and in its file; the command processor's failures.
#include "panel_fixture.h"

#include "afx/command_ids.h"
#include "kvtut32.h"
#include "panel_texts.h"
#include "testing/about_box.h"

#include <csignal>

namespace paneltest {
namespace {

using lpdpanel::QueueWindow;

// The line layout of a job, written out from the queue window's description: owner padded to
// 10, a blank, job number padded to 3, two blanks, the file names, blanks up to column 61, then
// the size and " bytes". The number is the client's, as lpq lists it.
TEST(JobLine, FollowsTheListingLayout) {
    PRINT_CONTROL_BLOCK job{};
    std::strcpy(job.owner, "bob");
    job.client_job_number = 7;
    job.server_job_number = 3;
    std::strcpy(job.file_names, "report.txt");
    job.total_bytes = 1234;
    std::string expected = "bob" + std::string(7, ' ') + " " + "7  " + "  " + "report.txt";
    expected += std::string(61 - expected.size(), ' ') + "1234 bytes";
    EXPECT_EQ(lpdpanel::job_line_text(job), expected);
}

class PanelQueue : public Panel {
  protected:
    // The panel started, "lp" not printing and its window maximised: the frame's title then
    // names the queue.
    void start_with_lp_maximised_and_paused() {
        start();
        QueueWindow* lp = queue("lp");
        ASSERT_NE(lp, nullptr);
        command(IDM_STOP_PRINTING);
        SendMessageA(GetParent(lp->hwnd()), WM_MDIMAXIMIZE, WPARAM(lp->hwnd()), 0);
        ASSERT_TRUE(IsZoomed(lp->hwnd()));
    }
};

TEST_F(PanelQueue, JobsAreListedHeldReleasedAndDeletedThroughTheWorker) {
    start();
    QueueWindow* lp = queue("lp");
    ASSERT_NE(lp, nullptr);
    command(IDM_STOP_PRINTING); // nothing prints while the lines are looked at
    ASSERT_TRUE(submit("alice", "one.txt", "first job\n", 1));
    ASSERT_TRUE(submit("bob", "two.txt", "second job\n", 2));
    ASSERT_TRUE(wait_lines("lp", 2));
    HWND list = lp->form()->list();
    auto lines = list_lines(list);
    EXPECT_EQ(lines[0].rfind("alice", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("one.txt"), std::string::npos);
    EXPECT_NE(lines[1].find("11 bytes"), std::string::npos) << lines[1];
    EXPECT_TRUE(contains(log_lines(), "job #")) << "the log hears each job";
    auto extent = [&] { return SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0); };
    LRESULT listed = extent();
    EXPECT_GT(listed, 0);

    // Hold the first; with a held and an unheld line selected both job commands are offered.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    command(IDM_HOLD_JOBS);
    EXPECT_NE(list_lines(list)[0].find("*PAUSED*"), std::string::npos);
    EXPECT_EQ(lp->line_state(0), LPD_JOB_HELD);
    EXPECT_GT(extent(), listed) << "the marked line is the widest now";
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    EXPECT_TRUE(frame()->command_enabled(IDM_CONTINUE_JOBS));
    EXPECT_TRUE(frame()->command_enabled(IDM_HOLD_JOBS));
    command(IDM_HOLD_JOBS); // holds only the second: the first stays marked once
    lines = list_lines(list);
    EXPECT_EQ(lines[0].find("*PAUSED*"), lines[0].rfind("*PAUSED*"));
    EXPECT_EQ(lp->line_state(1), LPD_JOB_HELD);
    command(IDM_CONTINUE_JOBS);
    EXPECT_EQ(list_lines(list)[0].find('*'), std::string::npos);
    EXPECT_EQ(lp->line_state(0), LPD_JOB_QUEUED);

    // Deleting asks the worker; the lines go when the worker reports the removals.
    command(IDM_DELETE_JOBS);
    EXPECT_TRUE(wait_lines("lp", 0));
    EXPECT_EQ(extent(), 0) << "an empty list has no extent";
    EXPECT_TRUE(lpdtest::files_in(kvt::testing::root_dir() + "/c/SPOOL/LP").empty());
    EXPECT_NE(log_file().find("removed job #"), std::string::npos) << log_file();
}

// A maximised queue window puts its name into the frame's title; the worker must still find the
// panel to tell it of each job, or the window stays empty while the job is in the queue.
// The queue window and the wire answer (lpq's) tell one job by one number, and a paused queue
// as paused, with no job "active" while none prints.
TEST_F(PanelQueue, TheWindowAndTheWireTellTheSameJobNumberAndState) {
    start();
    command(IDM_STOP_PRINTING);
    ASSERT_TRUE(submit("alice", "one.txt", "first job\n", 17));
    ASSERT_TRUE(submit("bob", "two.txt", "second job\n", 268));
    ASSERT_TRUE(wait_lines("lp", 2));
    auto wire = [&] {
        lpdtest::Client client(port);
        client.send("\x03lp\n");
        return client.rest();
    };
    const std::string listing = wire();
    EXPECT_EQ(listing.rfind("lp is Paused\n", 0), 0u) << listing;
    EXPECT_EQ(listing.find("active"), std::string::npos) << listing;
    const auto lines = list_lines(queue("lp")->form()->list());
    const std::pair<const char*, const char*> jobs[] = {{"alice", " 17 "}, {"bob", " 268 "}};
    for (size_t i = 0; i < 2; ++i) {
        const auto [owner, number] = jobs[i];
        EXPECT_EQ(lines[i].find(number), 10u) << lines[i];
        const size_t wire_line = listing.find(std::string(owner) + "      ");
        ASSERT_NE(wire_line, std::string::npos) << listing;
        EXPECT_EQ(listing.compare(wire_line + 10, std::strlen(number), number), 0) << listing;
    }
    EXPECT_TRUE(contains(log_lines(), "job #17 entered")) << "the log names the same number";
    command(IDM_PRINT_QUEUED);
    ASSERT_TRUE(wait_lines("lp", 0));
    EXPECT_EQ(wire(), "no entries\n");
    EXPECT_TRUE(contains(log_lines(), "removed job #268"));
}

TEST_F(PanelQueue, AMaximisedQueueWindowStillListsItsJobs) {
    ASSERT_NO_FATAL_FAILURE(start_with_lp_maximised_and_paused());
    ASSERT_TRUE(submit("alice", "one.txt", "first job\n", 1));
    EXPECT_TRUE(wait_lines("lp", 1));
}

// The panel's message boxes carry its title; a job that enters while one is up must still be
// told to the frame, not to the box, or the queue window never lists it. With a queue window
// maximised the frame's title names the queue too, and only the box has the bare title.
TEST_F(PanelQueue, AJobEnteredWhileAMessageBoxIsUpIsListed) {
    ASSERT_NO_FATAL_FAILURE(start_with_lp_maximised_and_paused());
    bool sent = false, listed = false;
    kvt::testing::answer_dialog("A notice", [&](kvt::testing::DialogAnswer& box) {
        sent = submit("alice", "boxed.txt", "while the box is up\n", 1);
        listed = sent && wait_lines("lp", 1); // the worker tells of it after the client's end
        box.press(IDOK);
    });
    lpdpanel::show_message(frame()->hwnd(), "A notice", MB_OK);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(listed) << "the job's notice went to the message box";
}

// The header's printer label holds the whole printer name at the window's first size: the queue
// state beside it takes only the room of its own text.
TEST_F(PanelQueue, TheHeaderShowsThePrinterNameWhole) {
    start();
    QueueWindow* lp = queue("lp");
    ASSERT_NE(lp, nullptr);
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        if (stopped) command(IDM_STOP_ACCEPTING);
        pump_for(50);
        for (int id : {IDC_FORM_PRINTER, IDC_FORM_STATE}) {
            HWND label = GetDlgItem(lp->form()->hwnd(), id);
            ASSERT_NE(label, nullptr);
            char shown[256] = {};
            GetWindowTextA(label, shown, int(sizeof shown));
            HDC dc = GetDC(label);
            HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(label, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32A(dc, shown, int(std::strlen(shown)), &size);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            RECT room{};
            GetClientRect(label, &room);
            EXPECT_GE(room.right, size.cx) << shown;
        }
    }
}

TEST_F(PanelQueue, QueueCommandsToggleTheWorkerAndAreLogged) {
    start();
    QueueWindow* lp = queue("lp");
    ASSERT_NE(lp, nullptr);
    HWND worker = lp->worker();
    ASSERT_NE(worker, nullptr);
    auto state_label = [&] {
        char text[64] = {};
        GetDlgItemTextA(lp->form()->hwnd(), IDC_FORM_STATE, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(state_label(), "Ready");
    EXPECT_FALSE(frame()->command_enabled(IDM_ACCEPT_JOBS));
    EXPECT_TRUE(frame()->command_enabled(IDM_STOP_ACCEPTING));

    command(IDM_STOP_ACCEPTING);
    EXPECT_EQ(SendMessageA(worker, LPD_IS_ACCEPTING, 0, 0), 0);
    EXPECT_EQ(state_label(), "Stopped");
    EXPECT_TRUE(frame()->command_enabled(IDM_ACCEPT_JOBS));
    EXPECT_FALSE(submit("carol", "refused.txt", "x\n", 3));

    command(IDM_STOP_PRINTING);
    EXPECT_EQ(state_label(), "Stopped and Paused");
    command(IDM_ACCEPT_JOBS);
    EXPECT_EQ(SendMessageA(worker, LPD_IS_ACCEPTING, 0, 0), 1);
    EXPECT_EQ(state_label(), "Paused");
    command(IDM_PRINT_QUEUED);
    EXPECT_EQ(state_label(), "Ready");

    auto log = log_lines();
    for (const char* what : {"stopped at", "paused at", "restarted at", "unpaused at"})
        EXPECT_TRUE(contains(log, std::string("LPD Queue lp : ") + what)) << what;
    EXPECT_NE(log_file().find("LPD Queue lp : unpaused at"), std::string::npos);
    EXPECT_EQ(lp->flags(), 0u);
}

TEST_F(PanelQueue, ServerFailuresAreShownAndLoggedOnlyForKnownCodes) {
    start();
    kvt::testing::answer_with_button(
        "Unable to create another listen session. No more clients accepted.", IDOK);
    SendMessageA(frame()->hwnd(), LPD_SERVER_ERROR, 0, 9);
    SendMessageA(frame()->hwnd(), LPD_SERVER_ERROR, 0, 12);
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].answered);
    auto log = log_lines();
    EXPECT_EQ(log.back(), "Unable to create another listen session. No more clients accepted.");
}

TEST_F(PanelQueue, DeleteQueueStopsItsWorkerAndForgetsItsSettings) {
    start();
    QueueWindow* lp = queue("lp");
    ASSERT_NE(lp, nullptr);
    command(IDM_STOP_PRINTING);
    ASSERT_TRUE(submit("dave", "kept.txt", "kept\n", 4));
    ASSERT_TRUE(wait_lines("lp", 1));
    SendMessageA(lp->form()->list(), LB_SETSEL, TRUE, 0);
    command(IDM_DELETE_QUEUE); // a selected job line: nothing happens
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
    ASSERT_NE(queue("lp"), nullptr);

    SendMessageA(lp->form()->list(), LB_SETSEL, FALSE, -1);
    kvt::testing::answer_with_button("Delete LPD Queue lp?", IDOK);
    command(IDM_DELETE_QUEUE);
    EXPECT_EQ(queue("lp"), nullptr);
    EXPECT_TRUE(lpdpanel::queue_names().empty());
    EXPECT_EQ(lpdpanel::queue_setting("lp", "SpoolDirectory"), "");
    pump_for(5000, [] { return !FindWindowA(LPD_WORKER_CLASS, "lp"); });
    EXPECT_EQ(FindWindowA(LPD_WORKER_CLASS, "lp"), nullptr);
    // The queue's spool files stay where they are.
    EXPECT_FALSE(lpdtest::files_in(kvt::testing::root_dir() + "/c/SPOOL/LP").empty());
    EXPECT_NE(log_file().find("LPD Queue lp : ended at"), std::string::npos);
}

class PanelTwoQueues : public Panel {
  protected:
    std::string aliases() const override { return "lp second"; }
    std::string extra_settings() const override {
        CreateDirectoryA("C:\\SPOOL\\SECOND", nullptr);
        return "[second]\nSpoolDirectory=C:\\SPOOL\\SECOND\n";
    }
};

// Each queue has its window and worker; a job entering one queue while the other's window is
// active makes its own window the active one.
TEST_F(PanelTwoQueues, AJobBringsItsQueueWindowForward) {
    start();
    ASSERT_NE(queue("lp"), nullptr);
    ASSERT_NE(queue("second"), nullptr);
    EXPECT_EQ(frame()->active_child(), queue("second")) << "the last opened is active";
    command(IDM_STOP_PRINTING); // pauses "second" only
    EXPECT_EQ(queue("second")->flags(), QueueWindow::paused);
    EXPECT_EQ(queue("lp")->flags(), 0u);
    command(IDM_STOP_ACCEPTING);
    queue("lp")->activate();
    command(IDM_STOP_PRINTING);
    queue("second")->activate();
    ASSERT_TRUE(submit("erin", "for-lp.txt", "lp's job\n", 5));
    ASSERT_TRUE(wait_lines("lp", 1));
    EXPECT_EQ(frame()->active_child(), queue("lp"));
    EXPECT_TRUE(list_lines(queue("second")->form()->list()).empty());
}

class PanelOneLetterQueue : public Panel {
  protected:
    std::string aliases() const override { return "q"; }
    std::string extra_settings() const override {
        CreateDirectoryA("C:\\SPOOL\\Q", nullptr);
        return "[q]\nSpoolDirectory=C:\\SPOOL\\Q\n";
    }
};

// A queue named with one letter is a queue: it has its window and worker, and a queue set up
// after it joins it in the list instead of replacing it.
TEST_F(PanelOneLetterQueue, HasItsWorkerAndKeepsItsPlaceInTheList) {
    start();
    ASSERT_NE(queue("q"), nullptr);
    EXPECT_NE(FindWindowA(LPD_WORKER_CLASS, "q"), nullptr);
    lpdpanel::add_queue("lp", lpd_printer());
    EXPECT_EQ(lpdpanel::queue_names(), (std::vector<std::string>{"q", "lp"}));
}

DWORD owner_of(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// A killed worker is noticed, logged and started again with the queue's jobs, their holds and
// the queue's pause; a killed command processor too, and the port serves again.
TEST_F(PanelQueue, AServerKilledIsStartedAgain) {
    start();
    command(IDM_STOP_PRINTING);
    ASSERT_TRUE(submit("alice", "one.txt", "first job\n", 1));
    ASSERT_TRUE(submit("bob", "two.txt", "second job\n", 2));
    ASSERT_TRUE(wait_lines("lp", 2));
    HWND list = queue("lp")->form()->list();
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    command(IDM_HOLD_JOBS);

    const DWORD killed_worker = owner_of(queue("lp")->worker());
    ASSERT_NE(killed_worker, 0u);
    ASSERT_EQ(::kill(pid_t(killed_worker), SIGKILL), 0);
    // The panel looks at its servers on a timer and starts a new process: on a loaded machine
    // (a sanitizer build among many tests) that takes seconds.
    auto started_again = [&](const char* cls, const char* title, DWORD before) {
        pump_for(30000, [&] {
            HWND w = FindWindowA(cls, title);
            return w && owner_of(w) != before;
        });
        HWND w = FindWindowA(cls, title);
        return w && owner_of(w) != before;
    };
    ASSERT_TRUE(started_again(LPD_WORKER_CLASS, "lp", killed_worker));
    ASSERT_TRUE(wait_lines("lp", 2));
    auto lines = list_lines(list);
    EXPECT_NE(lines[0].find("*PAUSED*"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find("*PAUSED*"), std::string::npos) << lines[1];
    EXPECT_TRUE(contains(log_lines(), "LPD Queue lp : the print worker ended without being asked"));
    auto listing = [&] {
        std::string got;
        std::atomic<bool> done{false};
        std::thread asker([&] {
            lpdtest::Client client(port);
            client.send("\x03lp\n");
            got = client.rest();
            done = true;
        });
        pump_for(15000, [&] { return done.load(); });
        asker.join();
        return got;
    };
    EXPECT_EQ(listing().rfind("lp is Paused\n", 0), 0u) << "the queue's pause was lost";
    ASSERT_TRUE(submit("carol", "three.txt", "third job\n", 3)) << "the new worker takes no job";
    ASSERT_TRUE(wait_lines("lp", 3));

    const DWORD killed_server = owner_of(FindWindowA(LPD_SERVER_CLASS, nullptr));
    ASSERT_NE(killed_server, 0u);
    ASSERT_EQ(::kill(pid_t(killed_server), SIGKILL), 0);
    ASSERT_TRUE(started_again(LPD_SERVER_CLASS, nullptr, killed_server));
    EXPECT_TRUE(contains(log_lines(), "LPD : the command processor ended without being asked"));
    std::string after;
    for (int i = 0; i < 200 && after.find("carol") == std::string::npos; ++i) {
        after = listing();
        pump_for(20);
    }
    EXPECT_NE(after.find("carol"), std::string::npos) << after;
    // Printing goes on where the panel says so; the held job stays.
    command(IDM_PRINT_QUEUED);
    pump_for(10000, [&] { return list_lines(list).size() == 1; });
    lines = list_lines(list);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("alice"), std::string::npos) << lines[0];
}

// The log window's default place is made for a larger frame: in the default frame it still
// lies inside the client area.
TEST_F(PanelQueue, TheLogWindowOpensInsideTheClientArea) {
    start();
    ASSERT_NE(frame()->log().window(), nullptr);
    RECT client{}, log{};
    GetWindowRect(frame()->client(), &client);
    GetWindowRect(frame()->log().window()->hwnd(), &log);
    EXPECT_GE(log.left, client.left);
    EXPECT_GE(log.top, client.top);
    EXPECT_LE(log.right, client.right);
    EXPECT_LE(log.bottom, client.bottom);
}

TEST_F(PanelQueue, LogWindowCopiesSelectedLinesAndClears) {
    start();
    command(IDM_STOP_ACCEPTING);
    lpdpanel::LogWindow* log = frame()->log().window();
    ASSERT_NE(log, nullptr);
    log->activate();
    EXPECT_FALSE(frame()->command_enabled(afx::ID_EDIT_COPY)) << "nothing selected";
    EXPECT_TRUE(frame()->command_enabled(afx::ID_EDIT_CLEAR));
    EXPECT_FALSE(frame()->command_enabled(IDM_STOP_PRINTING)) << "no queue is active";
    auto lines = list_lines(log->list());
    ASSERT_EQ(lines.size(), 2u); // started, stopped
    SendMessageA(log->list(), LB_SETSEL, TRUE, -1);
    command(afx::ID_EDIT_COPY);
    ASSERT_TRUE(OpenClipboard(frame()->hwnd()));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string copied = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, lines[0] + "\r\n" + lines[1] + "\r\n");
    command(afx::ID_EDIT_CLEAR);
    EXPECT_EQ(log->line_count(), 0);
    EXPECT_FALSE(frame()->command_enabled(afx::ID_EDIT_CLEAR));
}

TEST_F(PanelQueue, TheEndOfTheSessionIsAskedAndKeepsTheQueuePlacement) {
    start();
    kvt::testing::answer_with_button("Do you want to end this session?", IDCANCEL);
    EXPECT_EQ(SendMessageA(frame()->hwnd(), WM_QUERYENDSESSION, 0, 0), FALSE);
    MoveWindow(queue("lp")->hwnd(), 30, 40, 330, 260, TRUE);
    kvt::testing::answer_with_button("Do you want to end this session?", IDOK);
    EXPECT_EQ(SendMessageA(frame()->hwnd(), WM_QUERYENDSESSION, 0, 0), TRUE);
    RECT saved{};
    ASSERT_GT(GetAppWindowSizeKVT("lp", &saved), 0);
    EXPECT_EQ(saved.left, 30);
    EXPECT_EQ(saved.top, 40);
    EXPECT_EQ(saved.right, 360);
    EXPECT_EQ(saved.bottom, 300);
}

// The About box names the panel from its own version block and shows its icon, not the utility
// library's defaults ("About Utilities", no product, no icon).
TEST_F(PanelQueue, TheAboutBoxNamesThePanelAndShowsItsIcon) {
    start();
    const auto seen = kvt::testing::read_about_box("About LPD Print Server");
    command(IDM_ABOUT);
    EXPECT_EQ(seen->caption, "About LPD Print Server");
    EXPECT_EQ(seen->product, "LPD Print Server");
    EXPECT_EQ(seen->row_name, "LPDPANEL.EXE");
    EXPECT_EQ(seen->row_version, ": 4.0");
    EXPECT_GT(seen->icon_pixels, 50) << "no icon shown";
}

TEST_F(PanelQueue, ASecondPanelBringsTheFirstForwardAndEnds) {
    start();
    afx::App second;
    EXPECT_FALSE(lpdpanel::start_panel(second, SW_SHOW));
    EXPECT_EQ(second.main_frame(), nullptr);
}

} // namespace
} // namespace paneltest
