// A close posted to a serving copy's window, as the desktop or a user's close posts it, while a
// slow client holds a transfer open: the client is told with an ERROR packet, a put's new file
// goes and the old one stays, and the copy ends. Run as root, the serving copy has given up root
// by then, so the close also has to reach a copy that now runs as another user.
#include "tftp_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <thread>

#include "testing/testing.h"
#include "win/user.h"

using namespace tftp_test;
using namespace std::chrono_literals;

namespace {

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The server's window that belongs to the process `pid`.
HWND window_of(pid_t pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{DWORD(pid), nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            char name[32] = "";
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.pid || !GetClassNameA(window, name, sizeof name)) return TRUE;
            if (std::string(name) != "KVTTFTPD") return TRUE;
            s.found = window;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

struct Case {
    const char* name;
    bool put;
};

class TftpClose : public ::testing::TestWithParam<Case> {};

TEST_P(TftpClose, EndsTheTransferAndTheCopy) {
    const std::string directory = make_served_directory();
    ASSERT_FALSE(directory.empty());
    const std::string old_bytes = random_bytes(64 * 1024, 51);
    write_file(directory + "/target", old_bytes, 0666);
    give_to_serving_user(directory + "/target");
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[TFTP Server]\nAllowOverwrite=1\n");
    {
        Server server(directory);
        ASSERT_TRUE(server.wait_listening());
        // The client takes its first packet and then answers nothing: the transfer stays open.
        ScriptedClient slow;
        slow.send_to(server.port(), request(GetParam().put ? 2 : 1, "target"));
        auto first = slow.receive(5s);
        ASSERT_TRUE(first);
        if (GetParam().put) {
            ASSERT_EQ(opcode_of(*first), 4);
            slow.send_back(data(1, std::string(512, 'n')));
            auto acked = slow.receive(5s);
            ASSERT_TRUE(acked);
            ASSERT_EQ(opcode_of(*acked), 4);
            ASSERT_EQ(number_of(*acked), 1);
        } else {
            ASSERT_EQ(opcode_of(*first), 3);
        }

        HWND window = nullptr;
        ASSERT_TRUE(poll_until([&] { return (window = window_of(server.first_copy())); }, 10s));
        ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));

        // Within the wait for the client's answer (before any DATA is sent again), an ERROR.
        std::optional<Bytes> told;
        poll_until(
            [&] {
                told = slow.receive(100ms);
                return told && opcode_of(*told) == 5;
            },
            4s);
        ASSERT_TRUE(told) << "no packet after the close";
        ASSERT_EQ(opcode_of(*told), 5) << "the transfer went on after the close";
        EXPECT_EQ(number_of(*told), 0);
        EXPECT_EQ(payload_of(*told), std::string("server stopped") + '\0');
        int status = -1;
        EXPECT_TRUE(poll_until(
            [&] { return ::waitpid(server.first_copy(), &status, WNOHANG) == server.first_copy(); },
            10s))
            << "the copy did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The copy it handed the port to still serves.
        EXPECT_TRUE(server.wait_listening());
        EXPECT_EQ(server.copies_ended_by_signal(), "");
        // A put's new file is gone and the old one is as it was.
        EXPECT_TRUE(file_contents(directory + "/target") == old_bytes);
        EXPECT_EQ(names_in(directory), std::set<std::string>{"target"});
    }
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(Transfers, TftpClose,
                         ::testing::Values(Case{"Get", false}, Case{"Put", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
