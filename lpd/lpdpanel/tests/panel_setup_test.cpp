// The panel's setup dialogs, answered as a user would, and what the settings and the running
// worker and command processor then do.
#include "kvtacc32.h"
#include "kvtut32.h"
#include "panel_fixture.h"
#include "server_log.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace paneltest {
namespace {

using kvt::testing::DialogAnswer;

std::string setting(const std::string& section, const char* key) {
    return lpdpanel::queue_setting(section, key);
}

bool is_directory(const std::string& dos_path) {
    DWORD a = GetFileAttributesA(dos_path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

class PanelSetup : public Panel {};

// A fresh root: no local settings file, only the server's port in the global file (which the
// server processes read when they start). Either the panel makes the local file and a new queue
// is saved there and known to the server, or, where the file cannot be made, the user is told at
// start and again when a new queue cannot be saved.
class PanelFreshRoot : public Panel, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        Panel::SetUp();
        ASSERT_TRUE(DeleteFileA("C:\\WINDOWS\\KVTPRO.INI"));
        if (!GetParam()) {
            ASSERT_TRUE(CreateDirectoryA("C:\\WINDOWS\\KVTPRO.INI", nullptr));
        }
        kvt::testing::write_root_file("c/WINDOWS/KVTORVEN.XYZ",
                                      "[LPD Print Server]\nPort=" + std::to_string(port) +
                                          "\nStartUp=1\nClientTimeout=2\n");
    }
    static int shown_with(const std::string& part) {
        int n = 0;
        for (const auto& d : kvt::testing::shown_dialogs())
            n += d.message_box && d.message.find(part) != std::string::npos;
        return n;
    }
};

TEST_P(PanelFreshRoot, ANewQueueIsSavedAndKnownToTheServerOrTheUserIsTold) {
    const bool writable = GetParam();
    const std::string refused = "The settings could not be saved in C:\\WINDOWS\\KVTPRO.INI.";
    kvt::testing::answer_with_button(refused, IDOK);
    start();
    EXPECT_EQ(shown_with(refused), writable ? 0 : 1);
    if (writable) {
        // The server section is there to change, with the values the servers now read.
        const std::string ini =
            kvt::testing::read_file(kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI");
        const std::string lines[] = {"[LPD Print Server]", "Port=" + std::to_string(port),
                                     "StartUp=1",          "ClientTimeout=2",
                                     "LogToScreen=0",      "LogToFile=0",
                                     "AppendToFile=0",     "LogFileName="};
        for (const std::string& line : lines)
            EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    }
    kvt::testing::answer_dialog("#101", [](DialogAnswer& d) {
        d.set_text(IDC_QUEUE_NAME, "fresh");
        d.press(IDOK);
    });
    command(IDM_NEW_QUEUE);
    if (!writable) {
        EXPECT_EQ(shown_with(refused), 2);
        EXPECT_EQ(queue("fresh"), nullptr);
        return;
    }
    pump_for(5000, [&] { return FindWindowA(LPD_WORKER_CLASS, "fresh") != nullptr; });
    EXPECT_EQ(lpdpanel::queue_names(), (std::vector<std::string>{"fresh"}));
    EXPECT_NE(kvt::testing::read_file(kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI")
                  .find("Aliases=fresh"),
              std::string::npos);
    // The server takes a job for the queue instead of answering that the printer is unknown.
    std::atomic<int> answer{-2};
    std::thread asker([&] {
        lpdtest::Client c(port);
        c.send("\x02"
               "fresh\n");
        answer = c.reply();
    });
    pump_for(10000, [&] { return answer != -2; });
    asker.join();
    EXPECT_EQ(answer, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, PanelFreshRoot, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Writable" : "Unwritable"; });

// Whether this process may read files whatever their mode (root's DAC override, or reading
// without search rights): turned off and on again, so that a file of mode 0 is unreadable
// to the test, as it is to a user, even when the test runs as root.
void set_file_permission_override(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= data[0].permitted & bits;
    else
        data[0].effective &= ~bits;
    syscall(SYS_capset, &header, data);
}

// A settings file the user cannot read: the panel says which file and why, starts no server
// (which would fall back to the default port and fail there), and leaves the file as it was.
TEST_F(PanelSetup, AnUnreadableSettingsFileIsNamedAndLeftAlone) {
    const std::string file = kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI";
    const std::string before = kvt::testing::read_file(file);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    set_file_permission_override(false);
    const std::string told =
        "The settings file C:\\WINDOWS\\KVTPRO.INI cannot be read: access is denied. The LPD "
        "Print Server does not start without its settings, and the file is left as it is.";
    kvt::testing::answer_with_button(told, IDOK);
    kvt::testing::answer_with_button("Fatal Socket operation", IDOK);
    const bool started = lpdpanel::start_panel(app, SW_SHOW);
    pump_for(500, [] { return FindWindowA(LPD_SERVER_CLASS, nullptr) != nullptr; });
    set_file_permission_override(true);
    ::chmod(file.c_str(), 0600);
    EXPECT_FALSE(started);
    int named = 0, fatal = 0;
    for (const auto& d : kvt::testing::shown_dialogs()) {
        named += d.message_box && d.message.find(told) != std::string::npos;
        fatal += d.message_box && d.message.find("Fatal Socket") != std::string::npos;
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(fatal, 0);
    EXPECT_EQ(FindWindowA(LPD_SERVER_CLASS, nullptr), nullptr);
    EXPECT_EQ(kvt::testing::read_file(file), before);
}

// Two new queues whose names agree in their first eight characters: the first gets the
// eight-character directory under the SPOOL path, the second one of its own, so that neither
// worker takes the other's files for its own.
TEST_F(PanelSetup, NewQueuesGetSpoolDirectoriesOfTheirOwn) {
    start();
    for (const char* name : {"printerqueue1", "printerqueue2"}) {
        kvt::testing::answer_dialog("#101", [name](DialogAnswer& d) {
            EXPECT_EQ(d.shown().caption, "Printer Setup for New LPD Queue");
            d.set_text(IDC_QUEUE_NAME, name);
            d.press(IDOK);
        });
        command(IDM_NEW_QUEUE);
        pump_for(5000, [&] { return FindWindowA(LPD_WORKER_CLASS, name) != nullptr; });
        EXPECT_NE(queue(name), nullptr) << name;
        EXPECT_NE(FindWindowA(LPD_WORKER_CLASS, name), nullptr) << name;
    }
    EXPECT_EQ(lpdpanel::queue_names(),
              (std::vector<std::string>{"lp", "printerqueue1", "printerqueue2"}));
    std::string first = setting("printerqueue1", "SpoolDirectory");
    std::string second = setting("printerqueue2", "SpoolDirectory");
    EXPECT_EQ(first, "C:\\SPOOL\\printerq");
    EXPECT_NE(strcasecmp(first.c_str(), second.c_str()), 0) << second;
    EXPECT_TRUE(is_directory(first));
    EXPECT_TRUE(is_directory(second));
    EXPECT_EQ(setting("printerqueue1", "Printer"), lpd_printer()) << "the first printer listed";
}

TEST_F(PanelSetup, ANameWithABlankOrInUseIsRefused) {
    start();
    kvt::testing::answer_with_button("Spaces are not allowed in LPD queue name.", IDOK);
    kvt::testing::answer_with_button("LPD Queue already in use!", IDOK);
    kvt::testing::answer_dialog("#101", [](DialogAnswer& d) {
        d.set_text(IDC_QUEUE_NAME, "LP"); // the same queue without regard to case
        SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
        d.set_text(IDC_QUEUE_NAME, "my queue");
        d.press(IDCANCEL);
    });
    command(IDM_NEW_QUEUE);
    std::vector<std::string> messages;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) messages.push_back(shown.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"LPD Queue already in use!",
                                                  "Spaces are not allowed in LPD queue name."}));
    EXPECT_EQ(lpdpanel::queue_names(), (std::vector<std::string>{"lp"}));
}

class PanelRename : public Panel {
  protected:
    std::string extra_settings() const override {
        return "FileSizeLimit=64\nDirectorySizeLimit=5\nLimitFile=1\nLimitDirectory=1\n"
               "HostRestriction=0\nUserRestriction=1\nPassThru=1\n";
    }
};

// Renaming keeps every setting of the queue, PassThru included, under the new name; the old
// section goes and the window and its worker take the new name.
TEST_F(PanelRename, KeepsEverySettingUnderTheNewName) {
    start();
    kvt::testing::answer_dialog("#101", [](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Printer Setup for lp");
        d.set_text(IDC_QUEUE_NAME, "office");
        d.press(IDOK);
    });
    command(IDM_QUEUE_SETUP);
    EXPECT_EQ(lpdpanel::queue_names(), (std::vector<std::string>{"office"}));
    const std::pair<const char*, const char*> kept[] = {
        {"FileSizeLimit", "64"}, {"DirectorySizeLimit", "5"},        {"LimitFile", "1"},
        {"LimitDirectory", "1"}, {"HostRestriction", "0"},           {"UserRestriction", "1"},
        {"PassThru", "1"},       {"SpoolDirectory", "C:\\SPOOL\\LP"}};
    for (const auto& [key, value] : kept) {
        EXPECT_EQ(setting("office", key), value) << key;
        EXPECT_EQ(setting("lp", key), "") << key << " stays under the old name";
    }
    EXPECT_EQ(setting("office", "Printer"), lpd_printer());
    ASSERT_NE(queue("office"), nullptr);
    char title[64] = {};
    GetWindowTextA(queue("office")->hwnd(), title, sizeof title);
    EXPECT_STREQ(title, "office");
    EXPECT_NE(FindWindowA(LPD_WORKER_CLASS, "office"), nullptr);
}

class PanelLimits : public Panel {
  protected:
    std::string extra_settings() const override { return "LimitFile=1\nFileSizeLimit=64\n"; }
};

// A job refused for its size, and one for a queue that does not exist, are logged.
TEST_F(PanelLimits, RefusedJobsAreLogged) {
    start();
    {
        lpdtest::Client client(port);
        client.send("\x02lp\n");
        ASSERT_EQ(client.reply(), 0);
        client.send("\x03" + std::to_string(65 * 1024) + " dfA001client\n");
        EXPECT_EQ(client.reply(), 2);
    }
    {
        lpdtest::Client client(port);
        client.send("\x02nosuch\n");
        EXPECT_EQ(client.rest(), "nosuch : printer unknown\n");
    }
    const char* expected[] = {"LPD Queue lp : refused a file of 66560 bytes",
                              "LPD Queue nosuch : refused a job, no such queue"};
    for (const char* line : expected) {
        pump_for(5000, [&] { return contains(log_lines(), line); });
        EXPECT_TRUE(contains(log_lines(), line)) << line;
        EXPECT_NE(log_file().find(line), std::string::npos) << line;
    }
}

// Clearing the file limit keeps its stored size but turns it off, and the worker hears of it.
TEST_F(PanelLimits, ClearingTheFileLimitKeepsItsSizeAndTheWorkerLetsLargeJobsIn) {
    start();
    HWND worker = queue("lp")->worker();
    EXPECT_EQ(SendMessageA(worker, LPD_SIZE_ALLOWED, 0, 100), 0);
    kvt::testing::answer_dialog("#115", [](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Disk Access for lp");
        EXPECT_EQ(d.text(IDC_FILE_LIMIT), "64");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_FILE_LIMIT)));
        d.check(IDC_LIMIT_FILE, BST_UNCHECKED);
        d.press(IDOK);
    });
    command(IDM_DISK_ALLOCATION);
    EXPECT_EQ(setting("lp", "LimitFile"), "0");
    EXPECT_EQ(setting("lp", "FileSizeLimit"), "64");
    EXPECT_EQ(SendMessageA(worker, LPD_SIZE_ALLOWED, 0, 100), 1);
}

// With HostRestriction on and nobody in the access list, every request for the queue is
// refused with byte 1 by the command processor.
TEST_F(PanelSetup, HostRestrictionWithAnEmptyAccessListRefusesEveryRequest) {
    start();
    kvt::testing::answer_dialog("#106", [](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Access Setup for lp");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_NAMES)));
        d.check(IDC_RESTRICT_HOST, BST_CHECKED);
        d.press(IDOK);
    });
    command(IDM_ACCESS);
    EXPECT_EQ(setting("lp", "HostRestriction"), "1");
    lpdtest::Client c(port);
    ASSERT_TRUE(c.connected());
    c.send("\x02lp\n");
    EXPECT_EQ(c.reply(), 1);
}

TEST_F(PanelSetup, AllowedNamesGetAccessAndRightsOnTheSpoolDirectory) {
    start();
    AddAccessToName("old-host", 2);
    AddNameRightsToDir("old-host", 15, "C:\\SPOOL\\LP");
    AddAccessToName("other", 2);
    kvt::testing::answer_dialog("#106", [](DialogAnswer& d) {
        d.check(IDC_RESTRICT_USER, BST_CHECKED);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_RESTRICT_USER, BN_CLICKED), 0);
        d.press(IDC_NAMES);
    });
    kvt::testing::answer_dialog("#105", [](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Access Name Setup for lp");
        HWND allowed = GetDlgItem(d.hwnd(), IDC_ALLOWED_NAMES);
        EXPECT_EQ(list_lines(allowed), (std::vector<std::string>{"old-host"}));
        // The one allowed name goes back; a new one comes in.
        SendMessageA(allowed, LB_SETSEL, TRUE, 0);
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_ALLOWED_NAMES, LBN_SELCHANGE), 0);
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_DELETE_NAME, 0);
        d.set_text(IDC_NAME_BOX, "alice");
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_NAME_BOX, CBN_EDITCHANGE), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_ADD_NAME)));
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_ADD_NAME, 0);
        EXPECT_EQ(list_lines(allowed), (std::vector<std::string>{"alice"}));
        d.press(IDOK);
        PostMessageA(GetParent(d.hwnd()), WM_COMMAND, IDOK, 0);
    });
    command(IDM_ACCESS);
    EXPECT_EQ(setting("lp", "UserRestriction"), "1");
    EXPECT_EQ(GetNameRightsForDir("alice", "C:\\SPOOL\\LP"), 15);
    EXPECT_TRUE(GetNameAccess("alice") & 2);
    EXPECT_EQ(GetNameRightsForDir("old-host", "C:\\SPOOL\\LP"), 0);
    EXPECT_EQ(GetNameRightsForDir("other", "C:\\SPOOL\\LP"), 0);
}

TEST_F(PanelSetup, StartupChoiceDefaultsToAskingWhenAbsent) {
    start();
    WriteProfileStringKVT(LPD_PANEL_SECTION, "StartUp", nullptr);
    kvt::testing::answer_dialog("#118", [](DialogAnswer& d) {
        EXPECT_EQ(d.checked(IDC_STARTUP_PROMPT), UINT(BST_CHECKED));
        EXPECT_EQ(d.checked(IDC_STARTUP_DELETE), UINT(BST_UNCHECKED));
        d.check(IDC_STARTUP_PROMPT, BST_UNCHECKED);
        d.check(IDC_STARTUP_PRINT, BST_CHECKED);
        d.press(IDOK);
    });
    command(IDM_STARTUP);
    EXPECT_EQ(GetProfileIntKVT(LPD_PANEL_SECTION, "StartUp", -1, 0, 0), 2);
}

TEST_F(PanelSetup, LeftOverJobsAreDeletedOrPrintedAsAnswered) {
    start();
    HWND worker = queue("lp")->worker();
    kvt::testing::answer_dialog("#121", [](DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "lp");
        EXPECT_EQ(d.checked(IDC_LEFTOVER_DELETE), UINT(BST_CHECKED));
        d.press(IDOK);
    });
    EXPECT_EQ(SendMessageA(frame()->hwnd(), LPD_LEFTOVER_JOBS, 0, LPARAM(worker)), 1);
    kvt::testing::answer_dialog("#121", [](DialogAnswer& d) {
        d.check(IDC_LEFTOVER_DELETE, BST_UNCHECKED);
        d.check(IDC_LEFTOVER_PRINT, BST_CHECKED);
        d.press(IDOK);
    });
    EXPECT_EQ(SendMessageA(frame()->hwnd(), LPD_LEFTOVER_JOBS, 0, LPARAM(worker)), 2);
    // Escape chooses nothing: the worker keeps the files and asks again.
    kvt::testing::answer_dialog("#121", [](DialogAnswer& d) { d.press(IDCANCEL); });
    EXPECT_EQ(SendMessageA(frame()->hwnd(), LPD_LEFTOVER_JOBS, 0, LPARAM(worker)), 0);
}

TEST_F(PanelSetup, TurningScreenLoggingOffClosesTheLogWindowAndTheFileGoesOn) {
    start();
    ASSERT_NE(frame()->log().window(), nullptr);
    kvt::testing::answer_dialog("#110", [](DialogAnswer& d) {
        EXPECT_EQ(d.text(IDC_LOG_FILENAME), "C:\\CFG\\server.log");
        EXPECT_EQ(d.checked(IDC_APPEND), UINT(BST_CHECKED));
        d.check(IDC_LOG_SCREEN, BST_UNCHECKED);
        d.press(IDOK);
    });
    command(IDM_LOGGING);
    EXPECT_EQ(frame()->log().window(), nullptr);
    EXPECT_EQ(GetProfileIntKVT(LPD_PANEL_SECTION, "LogToScreen", -1, 0, 0), 0);
    command(IDM_STOP_ACCEPTING);
    EXPECT_NE(log_file().find("LPD Queue lp : stopped at"), std::string::npos);
}

// Where the log goes when LogFileName is missing or empty: as Logging Setup shows it, in the
// first writeable configuration directory (the root's own on a fresh root).
TEST(PanelLogSettings, LogFileNameDefaults) {
    // The lookups see a list's first 255 characters: an entry cut there, C:\CFG\LOGS read as
    // C:\CFG, names another directory and is not taken.
    const std::string cut_list =
        "[Paths]\nKVT_CFG=C:\\" + std::string(245, 'N') + ";C:\\CFG\\LOGS\n";
    const std::pair<std::string, const char*> cases[] = {
        {"[Paths]\nKVT_CFG=C:\\CFG\n[LPD Print Server]\n", "C:\\CFG\\PRTLOG.TXT"},
        {"[Paths]\nKVT_CFG=C:\\CFG\n[LPD Print Server]\nLogFileName=\n", "C:\\CFG\\PRTLOG.TXT"},
        {"[LPD Print Server]\nLogFileName=\n", "\\PRTLOG.TXT"},
        {cut_list, "\\PRTLOG.TXT"},
    };
    CreateDirectoryA("C:\\CFG", nullptr);
    for (const auto& [ini, expected] : cases) {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", ini);
        EXPECT_EQ(lpdpanel::read_log_settings().file_name, expected) << ini;
    }
}

} // namespace
} // namespace paneltest
