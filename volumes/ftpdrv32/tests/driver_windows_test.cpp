// The protocol window and the dialogs of an FTP volume opened through the switch against a
// scripted server: what the log shows in each direction (a password never), the buttons'
// states, a command typed by the user, closing through the switch; the remote-status dialog;
// the transfer options with the commands they send and the defaults they save.
#include "scripted_server.h"

#include "control/ftp_connection.h"
#include "protocol/protocol_ids.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "volsw32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using ftp_test::hear;
using ftp_test::say;

HGLOBAL open_ftp(std::uint16_t port, DWORD options, WORD character_set = 0,
                 BYTE os_type = FSOS_OTHER) {
    FS_OPEN_INFO info{};
    info.wCharacterSet = character_set;
    info.bKind = FS_KIND_FTP;
    info.bOSType = os_type;
    // An FSOS_OTHER volume is fixed to a type: ASCII and file structure, the state a session
    // starts in, so that no TYPE or STRU is sent.
    info.dwOptions = options;
    if (os_type == FSOS_OTHER)
        info.dwOptions |= FTPOPT_NOTYPEGUESS | FTPOPT_ASCII | FTPOPT_FILESTRUCT;
    info.wControlPort = port;
    HGLOBAL fs = nullptr;
    EXPECT_EQ(FSOpen(&fs, "127.0.0.1", "user", "s3cret", nullptr, &info), 0);
    return fs;
}

FtpConnection& connection_of(HGLOBAL fs) {
    auto* record = static_cast<FS_RECORD*>(GlobalLock(fs));
    auto& connection = *static_cast<FtpConnection*>(record->lpDriverState);
    GlobalUnlock(fs);
    return connection;
}

// The first child window that `matches`; nullptr when none.
template <typename Match> HWND child_where(HWND parent, Match matches) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (matches(child)) return child;
    return nullptr;
}

HWND window_of(HGLOBAL fs) {
    return connection_of(fs).protocol_window;
}

std::vector<std::string> log_lines(HWND window) {
    std::vector<std::string> lines;
    const int count =
        static_cast<int>(SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char line[300] = {};
        SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_GETTEXT, i,
                            reinterpret_cast<LPARAM>(line));
        lines.emplace_back(line);
    }
    return lines;
}

bool enabled(HWND window, int id) {
    return IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
}

int chdir(HGLOBAL fs, const char* path) {
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, std::strlen(path) + 1);
    std::memcpy(GlobalLock(text), path, std::strlen(path) + 1);
    GlobalUnlock(text);
    const int result = ChDir(text, fs);
    GlobalFree(text);
    return result;
}

TEST(FtpProtocolWindow, LogsBothWaysWithoutThePassword) {
    ftp_test::ScriptedServer server({
        say("220-Welcome\r\n220-to the\r\n220 test server\r\n"),
        hear(),
        say("331 pass\r\n"),
        hear(),
        say("230 in\r\n"),
        hear(),
        say("250 one\r\n"), // CWD a: both directions logged
        hear(),
        say("250 two\r\n"), // CWD b: replies unchecked
        hear(),
        say("200 noop\r\n"), // typed by the user
        hear(),
        say("221 bye\r\n"),
    });
    HGLOBAL fs = open_ftp(server.port(), FTPOPT_PROTOCOLWND);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(IsFTPProtocolWnd(fs), 1);
    EXPECT_EQ(ShowFTPProtocolWnd(1, fs), 0); // already there: nothing new
    HWND window = window_of(fs);
    ASSERT_NE(window, nullptr);
    char caption[200] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "FTP Connection To: 127.0.0.1");
    char class_name[64] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, "FTP_ProtocolWindow");
    // The command line's label is shown whole on its one line.
    HWND label = child_where(window, [](HWND child) {
        char text[64] = {};
        GetWindowTextA(child, text, sizeof text);
        return std::strcmp(text, "C&ommand To Send:") == 0;
    });
    ASSERT_NE(label, nullptr);
    RECT room{};
    GetClientRect(label, &room);
    RECT needed = room;
    HDC dc = GetDC(label);
    HGDIOBJ old_font = SelectObject(dc, HGDIOBJ(SendMessageA(label, WM_GETFONT, 0, 0)));
    DrawTextA(dc, "C&ommand To Send:", -1, &needed, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old_font);
    ReleaseDC(label, dc);
    EXPECT_LE(needed.bottom, room.bottom) << "the label wraps out of sight";

    EXPECT_EQ(chdir(fs, "a"), 2);
    CheckDlgButton(window, IDC_PROTOCOL_REPLIES, BST_UNCHECKED);
    EXPECT_EQ(chdir(fs, "b"), 2);
    EXPECT_EQ(log_lines(window),
              (std::vector<std::string>{"<-- 220-Welcome", "<-- 220-to the", "<-- 220 test server",
                                        "--> USER user", "<-- 331 pass", "--> PASS ********",
                                        "<-- 230 in", "--> CWD a", "<-- 250 one", "--> CWD b"}));
    for (const std::string& line : log_lines(window))
        EXPECT_EQ(line.find("s3cret"), std::string::npos);
    EXPECT_TRUE(enabled(window, IDC_PROTOCOL_CLEAR));
    EXPECT_FALSE(enabled(window, IDC_PROTOCOL_COPY));

    // Send is enabled exactly while the command line holds text; a sent command is logged.
    EXPECT_FALSE(enabled(window, IDOK));
    SetDlgItemTextA(window, IDC_PROTOCOL_COMMAND, "NOOP");
    EXPECT_TRUE(enabled(window, IDOK));
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(log_lines(window).back(), "--> NOOP");

    // Clear empties the log and disables itself.
    SendMessageA(window, WM_COMMAND, IDC_PROTOCOL_CLEAR, 0);
    EXPECT_TRUE(log_lines(window).empty());
    EXPECT_FALSE(enabled(window, IDC_PROTOCOL_CLEAR));

    // Closing through the switch takes effect once the close request has been handled.
    EXPECT_EQ(ShowFTPProtocolWnd(0, fs), 1);
    kvt::testing::pump_messages();
    EXPECT_EQ(IsFTPProtocolWnd(fs), 0);
    FSClose(fs);
    EXPECT_EQ(server.received().back(), "QUIT\r\n");
}

TEST(FtpProtocolWindow, CopyPutsTheSelectedLinesOnTheClipboard) {
    ftp_test::ScriptedServer server({say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(),
                                     say("230 in\r\n"), hear(), say("221 bye\r\n")});
    HGLOBAL fs = open_ftp(server.port(), 0);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(IsFTPProtocolWnd(fs), 0);
    EXPECT_EQ(ShowFTPProtocolWnd(1, fs), 0);
    HWND window = window_of(fs);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(log_lines(window).empty()); // the log starts with the window
    for (const char* line : {"--> first", "<-- second", "--> third"})
        SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(line));
    SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_SETSEL, TRUE, 0);
    SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_SETSEL, TRUE, 2);
    SendMessageA(window, WM_COMMAND, IDC_PROTOCOL_COPY, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "--> first\r\n--> third\r\n");
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(SendDlgItemMessageA(window, IDC_PROTOCOL_LOG, LB_GETSELCOUNT, 0, 0), 0);
    FSClose(fs);
}

TEST(FtpStatusDialog, ShowsHostSystemGreetingAndDirectory) {
    ftp_test::ScriptedServer server({say("220-First line\r\n220 second line\r\n"), hear(),
                                     say("331 pass\r\n"), hear(), say("230 in\r\n"), hear(),
                                     say("257 \"/home/user\" is current\r\n"), hear(),
                                     say("221 bye\r\n")});
    HGLOBAL fs = open_ftp(server.port(), 0);
    ASSERT_NE(fs, nullptr);
    std::string host, system, directory;
    std::vector<std::string> greeting;
    HICON icon = nullptr;
    kvt::testing::answer_dialog("FTP_STATUS_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        if (HWND image = child_where(dialog.hwnd(), [](HWND child) {
                return (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
            }))
            icon = HICON(SendMessageA(image, STM_GETICON, 0, 0));
        host = dialog.text(IDC_STATUS_HOST);
        system = dialog.text(IDC_STATUS_SYSTEM);
        directory = dialog.text(IDC_STATUS_DIRECTORY);
        HWND list = GetDlgItem(dialog.hwnd(), IDC_STATUS_GREETING);
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[300] = {};
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            greeting.emplace_back(line);
        }
        dialog.press(IDOK);
    });
    EXPECT_EQ(FSStatus(fs), 1);
    EXPECT_NE(icon, nullptr) << "the dialog shows no STA_FTP icon";
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(system, "Other");
    EXPECT_EQ(directory, "/home/user");
    EXPECT_EQ(greeting, (std::vector<std::string>{"220-First line", "220 second line"}));
    FSClose(fs);
}

TEST(FtpOptionsDialog, FixedTypeIsSentAndARefusalIsShown) {
    ftp_test::ScriptedServer server({say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(),
                                     say("230 in\r\n"), hear(), say("200 Type set to I\r\n"),
                                     hear(), say("504 Bad STRU command\r\n"), hear(),
                                     say("221 bye\r\n")});
    HGLOBAL fs = open_ftp(server.port(), 0, 0, FSOS_UNIX);
    ASSERT_NE(fs, nullptr);
    // Left to the program at first: the type controls are off until that is unchecked.
    bool type_controls_at_start = true;
    kvt::testing::answer_dialog("FTP_OPTIONS_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        type_controls_at_start = enabled(dialog.hwnd(), IDC_OPTION_BINARY);
        dialog.press(IDC_OPTION_DETERMINE);
        dialog.press(IDC_OPTION_BINARY);
        dialog.press(IDC_OPTION_RECORD);
        dialog.press(IDOK);
    });
    kvt::testing::answer_with_button("The Remote Host Does Not Support Record Structure.", IDOK);
    EXPECT_EQ(FSOption(fs), kReplyPermanent); // the class of the last command
    EXPECT_FALSE(type_controls_at_start);
    const FtpConnection& connection = connection_of(fs);
    EXPECT_EQ(connection.current_type, 3);
    EXPECT_EQ(connection.current_structure, 1); // the refusal left the structure as it was
    EXPECT_TRUE(connection.option_flags & kOptionTypeFixed);
    bool refusal_shown = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) {
            refusal_shown = true;
            EXPECT_EQ(shown.caption, "FTP Protocol - Error Setting Option");
        }
    EXPECT_TRUE(refusal_shown);
    FSClose(fs);
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{"USER user\r\n", "PASS s3cret\r\n", "TYPE I\r\n",
                                        "STRU R\r\n", "QUIT\r\n"}));
}

TEST(FtpOptionsDialog, CancelSendsNothingButKeepsTheConversionSwitch) {
    ftp_test::ScriptedServer server({say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(),
                                     say("230 in\r\n"), hear(), say("221 bye\r\n")});
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[FTP_Protocol]\r\n");
    HGLOBAL fs = open_ftp(server.port(), 0, 2, FSOS_UNIX);
    ASSERT_NE(fs, nullptr);
    kvt::testing::answer_dialog("FTP_OPTIONS_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        dialog.press(IDC_OPTION_NO_CONVERSION);
        dialog.press(IDC_OPTION_SAVE);
        dialog.press(IDCANCEL);
    });
    EXPECT_EQ(FSOption(fs), 3);
    EXPECT_TRUE(connection_of(fs).text_conversion_disabled);
    // The defaults were saved as the dialog showed them: ASCII, file, type left to the program,
    // no PORT (the volume was opened without FTPOPT_SELECTPORT) and no parsing.
    const std::string settings = kvt::testing::read_file(
        (std::filesystem::path(kvt::testing::root_dir()) / "c" / "WINDOWS" / "KVTPRO.INI")
            .string());
    for (const char* line : {"FileType=1", "FileStructure=1", "DetermineFileType=1",
                             "SelectDataPort=0", "ParseDirectories=0", "LocalByte8=0"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in " << settings;
    FSClose(fs);
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{"USER user\r\n", "PASS s3cret\r\n", "QUIT\r\n"}));
}

} // namespace
} // namespace ftpdrv
