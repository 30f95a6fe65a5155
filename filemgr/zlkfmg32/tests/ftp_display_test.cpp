// The program against vsftpd on loopback: OPENFS into the second display beside the local one,
// the FTP listing read and sorted, changing directory on the server with the keyboard, the
// detailed view of the server's lines, the settings kept for the profile editor and the
// transfer-type decision for systems without file types; and a screenshot of both panes on a
// private X server.
#include "file_manager_fixture.h"

#include "opening.h"
#include "resource_ids.h"
#include "vsftpd_peer.h"

#include "testing/xvfb.h"

#include "win/kernel.h"

#include <filesystem>
#include <fstream>

using namespace fm_test;

namespace {

class FmFtp : public FileManagerTest {
  protected:
    void SetUp() override {
        FileManagerTest::SetUp();
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
        if (!driver_changes_directories())
            GTEST_SKIP() << "the FTP driver has no PWD and CWD entries yet";
        const std::filesystem::path root = peer_.root();
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::create_directories(root / "pub" / "docs");
        std::ofstream(root / "pub" / "readme.txt") << "hello\n";
        std::ofstream(root / "pub" / "setup.exe") << "MZ";
        std::ofstream(root / "pub" / "docs" / "guide.txt") << "guide\n";
        std::filesystem::permissions(root, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    // The local tree in display 1, the server in display 2 at the directory of its login.
    void start_both(const std::string& settings = "Executable=exe\nText=txt\n",
                    int os_position = 0) {
        prepare(settings);
        kvt::testing::write_root_file("c/tree/local.txt", "local\n");
        answer_open_fs(peer_.port(), "", os_position);
        start();
        ftp_ = slot_display(1);
    }
    // The display needs the server's directory: a driver without PWD would make every server
    // a system of type Other, whose listings it cannot parse.
    bool driver_changes_directories() {
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_FTP;
        info.bOSType = FSOS_AUTODETECT;
        info.dwOptions = FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT;
        info.wControlPort = peer_.port();
        HGLOBAL fs = nullptr;
        if (FSOpen(&fs, "127.0.0.1", "anonymous", "guest@", nullptr, &info) < 0) return false;
        auto* record = static_cast<LPFS_RECORD>(GlobalLock(fs));
        const bool has = record->lpPwd && record->lpChdir;
        GlobalUnlock(fs);
        FSClose(fs);
        return has;
    }
    // vsftpd as the test's own user does not confine the login to its root.
    std::string server_dir(const std::string& relative) const {
        return ::geteuid() == 0 ? "/" + relative
                                : peer_.root() + (relative.empty() ? "" : "/" + relative);
    }
    HWND ftp_ = nullptr;
    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
};

TEST_F(FmFtp, OpenFsFillsTheSecondDisplayWithTheServersListingInTypeOrder) {
    start_both();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    EXPECT_EQ(display_path(ftp_), server_dir(""));
    EXPECT_EQ(display_names(ftp_, true), (std::vector<std::string>{"*incoming", "pub"}));
    EXPECT_EQ(main_title(), "Zelkor FTP - (C:)(127.0.0.1:)");
    EXPECT_EQ(ActiveDisplay(nullptr, nullptr, nullptr), ftp_);
    EXPECT_EQ(FileSystemKind(DisplayFileSystem(ftp_)), FS_KIND_FTP);
    // The opening's settings are kept for the profile editor, in the first slot: the other
    // display is local.
    EXPECT_EQ(ActiveSettings()[0].hFS, DisplayFileSystem(ftp_));
    EXPECT_STREQ(ActiveSettings()[0].settings.szHost, "127.0.0.1");
    EXPECT_EQ(ActiveSettings()[0].settings.nPort, peer_.port());
    EXPECT_TRUE(IsWindowEnabled(Program().hButtons[IDB_COPY]));
    command(IDM_DETAILED);
    LPDISPLAY_STATE s = LockDisplayState(ftp_);
    // The server's lines are longer than the names: the detailed width follows them.
    EXPECT_GT(s->detail_width, 30);
    UnlockDisplayState(ftp_);
}

TEST_F(FmFtp, TheLastUsedProfileOpensTheSameServerOnItsOwnPort) {
    start_both();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    command(IDM_CLOSEFS);
    ASSERT_EQ(Program().nOpenFileSystems, 1);
    // The next Open Remote offers lastused as it was left, and Open alone reaches the server.
    std::string port;
    UINT default_port = BST_CHECKED;
    kvt::testing::answer_dialog("OPENFS", [&](kvt::testing::DialogAnswer& d) {
        port = d.text(268);
        default_port = IsDlgButtonChecked(d.hwnd(), 267);
        d.press(IDOK);
    });
    command(IDM_OPENREMOTE);
    EXPECT_EQ(port, std::to_string(peer_.port()));
    EXPECT_EQ(default_port, UINT(BST_UNCHECKED));
    EXPECT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
}

TEST_F(FmFtp, TheProtocolWindowAskedForAtOpeningStaysAboveTheMainWindow) {
    prepare();
    kvt::testing::answer_dialog("OPENFS", [this](kvt::testing::DialogAnswer& d) {
        d.set_text(250, "127.0.0.1");
        d.set_text(251, "anonymous");
        d.set_text(252, "guest@");
        d.check(102, BST_CHECKED); // the protocol window
        d.check(267, BST_UNCHECKED);
        d.set_text(268, std::to_string(peer_.port()));
        d.press(IDOK);
    });
    start();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    HWND protocol = FindWindowA(nullptr, "FTP Connection To: 127.0.0.1");
    ASSERT_NE(protocol, nullptr);
    // Above the main window in the stacking, though the main window was activated after it
    // was shown (the Open Remote dialog closing).
    bool above = false;
    for (HWND w = GetWindow(Program().hMain, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        above |= w == protocol;
    EXPECT_TRUE(above);
}

TEST_F(FmFtp, EnterAndBackspaceChangeTheServersDirectory) {
    start_both();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    HWND list = DisplayListWindow(ftp_);
    key(list, VK_DOWN); // "pub"
    key(list, VK_RETURN);
    EXPECT_EQ(display_path(ftp_), server_dir("pub"));
    EXPECT_EQ(display_names(ftp_), (std::vector<std::string>{"docs", "setup.exe", "readme.txt"}));
    key(list, VK_RETURN); // "docs"
    EXPECT_EQ(display_names(ftp_), (std::vector<std::string>{"guide.txt"}));
    key(list, VK_BACK);
    EXPECT_EQ(display_path(ftp_), server_dir("pub"));
}

TEST_F(FmFtp, BothPanesAreDrawnOnAnXServer) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    start_both();
    snapshot_then_finish("file_manager_panes.png");
    xvfb.stop();
}

TEST(FmOpenFs, SystemsWithoutFileTypesFixTheTransferTypeFromTheSettings) {
    struct Case {
        int os_position;
        const char* settings;
        DWORD set, clear;
    } cases[] = {
        {7, "", FTPOPT_NOTYPEGUESS | FTPOPT_ASCII | FTPOPT_FILESTRUCT, 0}, // VM, defaults
        {3, "", FTPOPT_NOTYPEGUESS | FTPOPT_ASCII | FTPOPT_FILESTRUCT, 0}, // MVS
        {6, "", 0, FTPOPT_NOTYPEGUESS},                                    // UNIX guesses
    };
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Zelkor FTP]\n");
    for (const Case& c : cases) {
        EXPECT_EQ(
            DecideTransferType(OSTypeOfListPosition(c.os_position), ProtocolDefaultOptions()) &
                (c.set | c.clear),
            c.set)
            << c.os_position;
    }
    // "FileType" 0 with MVS clears only the text type.
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[FTP_Protocol]\nFileType=0\n");
    const DWORD defaults = ProtocolDefaultOptions();
    const DWORD decided = DecideTransferType(FSOS_MVS, defaults);
    EXPECT_EQ(decided & FTPOPT_ASCII, 0u);
    EXPECT_EQ(decided & ~(FTPOPT_ASCII | FTPOPT_NOTYPEGUESS),
              defaults & ~(FTPOPT_ASCII | FTPOPT_NOTYPEGUESS));
}

} // namespace

// A change of directory the server refuses says the server's words, not the guess its error
// code gives (vsftpd answers 550 to a missing directory, which no code tells apart from a
// refusal of rights); the dialog stays for another try and the pane stays where it was.
TEST_F(FmFtp, ARefusedChangeOfDirectorySaysWhatTheServerSaid) {
    start_both();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    // vsftpd's own answer to CWD of a directory that is not there.
    const std::string refusal = "Could not change to the specified directory. The server said: "
                                "550 Failed to change directory.";
    kvt::testing::answer_with_button(refusal, IDOK);
    bool stayed = false;
    kvt::testing::answer_dialog("FTCD", [&](kvt::testing::DialogAnswer& d) {
        d.set_text(225, "nowhere"); // the path edit
        d.press(IDOK);
        stayed = IsWindow(d.hwnd()) != FALSE;
        d.press(IDCANCEL);
    });
    command(IDM_CHDIR);
    std::vector<std::string> boxes;
    for (const auto& d : kvt::testing::shown_dialogs())
        if (d.message_box) boxes.push_back(d.message);
    EXPECT_EQ(boxes, std::vector<std::string>{refusal}) << shown_summary();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(display_path(ftp_), server_dir(""));
    EXPECT_EQ(Program().nOpenFileSystems, 2);
}

// Copy Files into a directory typed for the server that the server refuses: nothing is copied,
// and the box says the server's words.
TEST_F(FmFtp, ACopyIntoATypedDirectoryTheServerRefusesSaysWhatTheServerSaid) {
    start_both();
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    SendMessageA(Program().slots[0].frame, WM_MOUSEACTIVATE, 0, 0);
    key(DisplayListWindow(slot_display(0)), VK_END); // local.txt
    const std::string refusal =
        "Could not copy files. The server said: 550 Failed to change directory.";
    kvt::testing::answer_with_button(refusal, IDOK);
    kvt::testing::answer_dialog("FTCOPY", [](kvt::testing::DialogAnswer& d) {
        d.set_text(201, "nowhere"); // the destination
        d.press(IDOK);
    });
    command(IDM_COPY);
    std::vector<std::string> boxes;
    for (const auto& d : kvt::testing::shown_dialogs())
        if (d.message_box) boxes.push_back(d.message);
    EXPECT_EQ(boxes, std::vector<std::string>{refusal}) << shown_summary();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(peer_.root()) / "local.txt"));
    EXPECT_EQ(display_path(ftp_), server_dir(""));
}
