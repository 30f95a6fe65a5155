// Opening and closing FTP volumes through the switch: against Debian's vsftpd (login, system
// detection, the type switch) and against a scripted server (the refusals no real server
// makes on purpose). Also the detection tables, checked against the markers the servers send.
#include "scripted_server.h"
#include "vsftpd_peer.h"

#include "session/system_detection.h"

#include "testing/dialog_answer.h"
#include "testing/test_ports.h"
#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using ftp_test::ScriptedServer;

struct Opened {
    HGLOBAL fs = nullptr;
    int result = 0;

    ~Opened() {
        if (fs) FSClose(fs);
    }
    FS_RECORD* record() const { return static_cast<FS_RECORD*>(GlobalLock(fs)); }
};

void open_ftp(Opened& out, const char* host, std::uint16_t port, const char* user,
              const char* password, DWORD options = 0, BYTE os_type = FSOS_AUTODETECT,
              const char* account = nullptr) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = os_type;
    info.dwOptions = options;
    info.wControlPort = port;
    out.result = FSOpen(&out.fs, host, user, password, account, &info);
}

std::string name_of(FS_RECORD* fs) {
    const char* name = static_cast<const char*>(GlobalLock(fs->hName));
    std::string text = name ? name : "";
    GlobalUnlock(fs->hName);
    return text;
}

class FtpVsftpdSession : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
    }
    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
};

TEST_F(FtpVsftpdSession, AnonymousLoginDetectsUnix) {
    Opened opened;
    open_ftp(opened, "LocalHost", peer_.port(), "anonymous", "guest@example.org", FTPOPT_PARSEDIRS);
    ASSERT_EQ(opened.result, 0);
    FS_RECORD* fs = opened.record();
    EXPECT_EQ(fs->bKind, FS_KIND_FTP);
    EXPECT_EQ(fs->bOSType, FSOS_UNIX); // vsftpd answers SYST with "215 UNIX Type: L8"
    EXPECT_EQ(name_of(fs), "localhost");
    EXPECT_NE(fs->lpDriverState, nullptr);
    GlobalUnlock(opened.fs);
    EXPECT_EQ(FSClose(opened.fs), 0);
    opened.fs = nullptr;
}

// The whole listing of a directory through DirOpen and WRead, count entries a call.
std::vector<std::pair<std::string, int>> list_directory(HGLOBAL fs, const char* path, int count,
                                                        int* result = nullptr) {
    std::vector<std::pair<std::string, int>> names;
    HGLOBAL od = nullptr;
    HGLOBAL path_block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(path) + 1);
    std::memcpy(GlobalLock(path_block), path, std::strlen(path) + 1);
    GlobalUnlock(path_block);
    const int opened = DirOpen(&od, path_block, fs);
    GlobalFree(path_block);
    if (result) *result = opened;
    if (opened != 0) {
        if (od) FreeOD(od);
        return names;
    }
    std::vector<DIR_ENTRY> entries(static_cast<std::size_t>(count));
    while (true) {
        const int n = WRead(od, entries.data(), count);
        if (n <= 0) {
            if (result && n < 0) *result = n;
            break;
        }
        for (int i = 0; i < n; ++i) {
            const char* name = static_cast<const char*>(GlobalLock(entries[i].hName));
            names.emplace_back(name, entries[i].bKind);
            GlobalUnlock(entries[i].hName);
            GlobalFree(entries[i].hName);
            GlobalFree(entries[i].hDetail);
        }
    }
    WClose(od);
    return names;
}

TEST_F(FtpVsftpdSession, LongListingWithLinksInActiveMode) {
    namespace fs = std::filesystem;
    const fs::path root = peer_.root();
    std::ofstream(root / "hello.txt") << "hello\n";
    fs::create_directory(root / "My Docs");
    fs::create_directory_symlink("incoming", root / "to incoming");
    fs::create_symlink("hello.txt", root / "to hello");

    Opened opened;
    open_ftp(opened, "127.0.0.1", peer_.port(), "anonymous", "guest@",
             FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT);
    ASSERT_EQ(opened.result, 0);

    // Links come after the other entries, each with the kind of what it names; two entries a
    // call so that the link pass runs in a call of its own and in one with an ordinary entry.
    using Names = std::vector<std::pair<std::string, int>>;
    const Names expected{
        {"My Docs", 1}, {"hello.txt", 2}, {"incoming", 1}, {"to hello", 2}, {"to incoming", 1}};
    for (int count : {1, 2, 16}) {
        Names names = list_directory(opened.fs, "", count);
        // vsftpd lists in name order; the links keep theirs among themselves.
        EXPECT_EQ(names, expected) << count;
    }
    // The session is still in step after every listing: a missing directory lists as empty.
    int result = 1;
    EXPECT_TRUE(list_directory(opened.fs, "/no/such/dir", 4, &result).empty());
    EXPECT_EQ(result, 0);
}

TEST_F(FtpVsftpdSession, SettingsChoosePassiveModeAndTheSystem) {
    std::ofstream(std::filesystem::path(peer_.root()) / "only.txt") << "x";
    // The suite's local settings file in the Windows directory.
    const std::string settings = "c/WINDOWS/KVTPRO.INI";
    kvt::testing::write_root_file(settings, "[FTP_Protocol]\r\nSupportPasv=1\r\n");
    {
        Opened opened;
        open_ftp(opened, "127.0.0.1", peer_.port(), "anonymous", "guest@", FTPOPT_PARSEDIRS);
        ASSERT_EQ(opened.result, 0);
        // No PORT is needed: without FTPOPT_SELECTPORT only PASV can reach vsftpd.
        using Names = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(list_directory(opened.fs, "", 8), (Names{{"incoming", 1}, {"only.txt", 2}}));
    }
    // A settings rule naming a system by a word of the greeting wins over SYST.
    kvt::testing::write_root_file(settings, "[FTP_Protocol]\r\nOSTYPE-3=VMS;vsFTPd\r\n");
    Opened opened;
    open_ftp(opened, "127.0.0.1", peer_.port(), "anonymous", "guest@");
    ASSERT_EQ(opened.result, 0);
    EXPECT_EQ(opened.record()->bOSType, FSOS_VMS);
    GlobalUnlock(opened.fs);
}

// The prompts a refusal brings up, answered with Cancel.
void cancel_prompts() {
    for (const char* prompt : {"USER_PASSWORD", "FTP_CD_DLG", "FTP_UN_DLG"})
        kvt::testing::answer_with_button(prompt, IDCANCEL);
}

TEST_F(FtpVsftpdSession, RefusalsOfTheRealServer) {
    cancel_prompts();
    {
        // An anonymous-only server refuses every other user name at USER.
        Opened opened;
        open_ftp(opened, "127.0.0.1", peer_.port(), "someone", "secret");
        EXPECT_EQ(opened.result, FSERR_NOUSER);
    }
    {
        // Image type and record structure fixed by the user: vsftpd takes TYPE I but knows
        // no STRU R.
        Opened opened;
        open_ftp(opened, "127.0.0.1", peer_.port(), "anonymous", "guest@", FTPOPT_NOTYPEGUESS);
        EXPECT_EQ(opened.result, FSERR_BADREPLY);
    }
}

TEST(FtpSession, RefusedConnect) {
    // A port nothing listens on: the refusal in the driver's socket convention (minus the
    // Winsock error - 10000).
    const kvt::testing::RefusedPort refusing;
    const std::uint16_t port = refusing.port();
    Opened refused;
    open_ftp(refused, "127.0.0.1", port, "u", "p");
    EXPECT_EQ(refused.result, -(WSAECONNREFUSED - 10000));
}

TEST(FtpSession, LoginSequencesOfAScriptedServer) {
    using ftp_test::hear;
    using ftp_test::say;
    struct Case {
        const char* what;
        std::vector<ftp_test::Step> script;
        const char* password;
        const char* account;
        int expected;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"greeting not positive",
         {say("421 Too many users\r\n")},
         "p",
         nullptr,
         FSERR_BADREPLY,
         {}},
        {"greeting without a code", {say("hello\r\n")}, "p", nullptr, FSERR_BADREPLY, {}},
        {"password refused",
         {say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(),
          say("530 Login incorrect\r\n")},
         "wrong",
         nullptr,
         FSERR_BADPASSWORD,
         {"USER u\r\n", "PASS wrong\r\n"}},
        {"account needed and refused",
         {say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(), say("332 account\r\n"), hear(),
          say("530 no such account\r\n")},
         "p",
         "acct",
         FSERR_BADPASSWORD,
         {"USER u\r\n", "PASS p\r\n", "ACCT acct\r\n"}},
        {"connection lost at PASS",
         {say("220 ready\r\n"), hear(), say("331 pass\r\n"), hear(), ftp_test::hang_up()},
         "p",
         nullptr,
         FSERR_TIMEDOUT,
         {"USER u\r\n", "PASS p\r\n"}},
        {"user refused, the prompt cancelled",
         {say("220 ready\r\n"), hear(), say("530 This FTP server is anonymous only.\r\n")},
         "p",
         nullptr,
         FSERR_NOUSER,
         {"USER u\r\n"}},
        {"a password that would add a command is not sent",
         {say("220 ready\r\n"), hear()},
         "p\r\nDELE x",
         nullptr,
         FSERR_INVAL,
         {"QUIT\r\n"}}, // nothing before the close's QUIT
    };
    cancel_prompts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.script);
        Opened opened;
        open_ftp(opened, "127.0.0.1", server.port(), "u", c.password, 0, FSOS_AUTODETECT,
                 c.account);
        EXPECT_EQ(opened.result, c.expected);
        FSClose(opened.fs);
        opened.fs = nullptr;
        std::vector<std::string> sent = server.received();
        // The close may have sent QUIT before the script ended.
        if (sent.size() > c.sent.size()) sent.resize(c.sent.size());
        EXPECT_EQ(sent, c.sent);
    }
}

// What the user types into a prompt is sent in place of what the server refused; a cancelled
// account prompt of a change of directory sends no account. Before the password is asked for
// again, a box says in the server's words that it refused the one given.
TEST(FtpSession, PromptsAskAgainForWhatWasRefused) {
    using ftp_test::hear;
    using ftp_test::say;
    ScriptedServer server({say("220 ready\r\n"), hear(), say("530 unknown user\r\n"), hear(),
                           say("331 pass\r\n"), hear(), say("530 Login incorrect\r\n"), hear(),
                           say("331 pass\r\n"), hear(), say("230 in\r\n"), hear(),
                           say("332 account for that\r\n"), hear(), say("250 ok\r\n"), hear(),
                           say("332 account for that\r\n"), hear(), say("221 bye\r\n")});
    kvt::testing::answer_dialog("FTP_UN_DLG", [](kvt::testing::DialogAnswer& dialog) {
        dialog.set_text(501, "ann");
        dialog.press(IDOK);
    });
    kvt::testing::answer_dialog("USER_PASSWORD", [](kvt::testing::DialogAnswer& dialog) {
        dialog.set_text(500, "right");
        dialog.press(IDOK);
    });
    kvt::testing::answer_with_button("Password Refused", IDOK);
    int account_prompts = 0;
    kvt::testing::answer_dialog("FTP_CD_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        if (account_prompts++ == 0) {
            dialog.set_text(500, "acct");
            dialog.press(IDOK);
        } else {
            dialog.press(IDCANCEL);
        }
    });
    Opened opened;
    open_ftp(opened, "127.0.0.1", server.port(), "bob", "wrong", 0, FSOS_UNIX);
    ASSERT_EQ(opened.result, 0);
    HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE, 8);
    std::memcpy(GlobalLock(path), "secret", 7);
    GlobalUnlock(path);
    EXPECT_EQ(ChDir(path, opened.fs), 2);
    EXPECT_EQ(ChDir(path, opened.fs), FSERR_NOENT); // 332, the prompt cancelled
    GlobalFree(path);
    FSClose(opened.fs);
    opened.fs = nullptr;
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{"USER bob\r\n", "USER ann\r\n", "PASS wrong\r\n",
                                        "USER ann\r\n", "PASS right\r\n", "CWD secret\r\n",
                                        "ACCT acct\r\n", "CWD secret\r\n", "QUIT\r\n"}));
    std::vector<std::string> refusals;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) refusals.push_back(shown.caption + ": " + shown.message);
    EXPECT_EQ(refusals,
              std::vector<std::string>{"Password Refused: The server refused the "
                                       "password. The server said: 530 Login incorrect."});
}

TEST(FtpSession, AccountSentForVmAfterThePassword) {
    using ftp_test::hear;
    using ftp_test::say;
    ScriptedServer server({say("220 VM/CMS ready\r\n"), hear(), say("331 pass\r\n"), hear(),
                           say("230 in\r\n"), hear(), say("202 not needed\r\n"), hear(),
                           say("221 bye\r\n")});
    Opened opened;
    open_ftp(opened, "127.0.0.1", server.port(), "u", "p", 0, FSOS_VM, "acct");
    EXPECT_EQ(opened.result, 0);
    FSClose(opened.fs);
    opened.fs = nullptr;
    // VM volumes are fixed to ASCII and file structure: the defaults, so no TYPE is sent.
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{"USER u\r\n", "PASS p\r\n", "ACCT acct\r\n", "QUIT\r\n"}));
}

TEST(FtpSystemDetection, SystAndGreetingTables) {
    struct Case {
        const char* text;
        int type; // 0: none
    };
    for (const Case& c :
         {Case{"UNIX Type: L8", FSOS_UNIX}, Case{"VMS MultiNet V4.3", FSOS_VMS},
          Case{"VM is the operating system", FSOS_VM}, Case{"VM/VPS", FSOS_OTHER},
          Case{"VM/CMS Level 12", FSOS_VM}, Case{"MVS is the OS/MVS", FSOS_MVS},
          Case{"Windows_NT", FSOS_NT_DOS}, Case{"Windows_95 version 4.0", FSOS_WIN95},
          Case{"MAC-OS 9", FSOS_MACINTOSH}, Case{"OS/2 operating system", FSOS_OS2},
          Case{"Plan 9", 0}}) {
        const auto type = system_from_syst(c.text);
        EXPECT_EQ(type.value_or(0), c.type) << c.text;
    }
    for (const Case& c :
         {Case{"220 sun FTP server (SunOS 5.8) ready.\n", FSOS_UNIX},
          Case{"220 host Microsoft FTP Service (Version 4.0) Windows NT\n", FSOS_NT_DOS},
          Case{"220 (vsFTPd 3.0.3)\n", 0}, Case{"220 Kestrix v2 FTP\n", FSOS_KESTRIX},
          Case{"220 node MultiNet FTP Server\n", FSOS_VMS}}) {
        const auto type = system_from_greeting(c.text);
        EXPECT_EQ(type.value_or(0), c.type) << c.text;
    }
    EXPECT_EQ(system_from_setting("VMS;Alpha", "220 Alpha server ready").value_or(0), FSOS_VMS);
    EXPECT_EQ(system_from_setting("vms;Alpha", "220 Beta server ready").value_or(0), 0);
    EXPECT_EQ(system_from_setting("Amiga;Alpha", "220 Alpha server ready").value_or(0), 0);
    EXPECT_EQ(system_from_name("ms-windows nt unix").value_or(0), FSOS_NT_UNIX);
}

TEST(FtpSystemDetection, ServerPeculiarities) {
    EXPECT_TRUE(has_stat_flavour("220 host FTP server (QARN version 2) ready\n"));
    EXPECT_TRUE(has_stat_flavour("220 host (Kestrix 1.0)\n"));
    EXPECT_FALSE(has_stat_flavour("220 host FTP server (QARNX version 2) ready\n"));
    EXPECT_FALSE(has_stat_flavour("220 host QARN version 2\n"));
    EXPECT_EQ(vms_flavour_from_greeting("220 node multinet FTP\n").value_or(0), 0x02u);
    EXPECT_EQ(vms_flavour_from_greeting("220 node FTP (UCX V5)\n").value_or(0), 0x01u);
    EXPECT_EQ(vms_flavour_from_greeting("220 node MultiNetX UCXY\n").value_or(0), 0u);
}

} // namespace
} // namespace ftpdrv
