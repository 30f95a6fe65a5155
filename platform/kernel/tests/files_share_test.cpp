// Share modes: conflicts between handles of one process and between processes, deletes and
// renames of open files, and the lock files left behind (none).
#include "files_fixture.h"

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Access bits (R, W) and share bits (SR, SW, SD) go into different arguments, but both are plain
// DWORDs, so the compiler will not notice a swap.
constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SD = FILE_SHARE_DELETE;

HANDLE open_shared(const char* name, DWORD access, DWORD share) {
    return CreateFileA(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The second open must pass both ways: its access must be allowed by the first's share mode, and
// the first's access by its own. With {W, SR, R, SR} the first lets others read, but the second
// does not tolerate the first's writing, so it is refused; sharing SR | SW instead lets it in.
struct ShareCase {
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
};

// Values print in hex, so the row {R, SR, W, SR | SW} reads 80000000/1 then 40000000/3.
void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << std::hex << c.first_access << "/" << c.first_share << " then " << c.second_access << "/"
         << c.second_share;
}

class ShareModes : public FilesTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareModes, SecondOpenMustFitTheFirst) {
    make_file("shared.txt");
    const ShareCase& c = GetParam();
    HANDLE first = open_shared("C:\\shared.txt", c.first_access, c.first_share);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // The other spelling makes sure the claim belongs to the file and not to the name it was
    // opened by.
    HANDLE second = open_shared("C:\\SHARED.TXT", c.second_access, c.second_share);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens);
    if (second == INVALID_HANDLE_VALUE) {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
        // The same request again, with only the first handle gone, shows that nothing but its
        // claim stood in the way.
        second = open_shared("C:\\shared.txt", c.second_access, c.second_share);
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << "closing the first releases its claims";
    } else {
        CloseHandle(first);
    }
    CloseHandle(second);
}

// A row with access 0 claims nothing, so even two share modes of 0 do not conflict there. DELETE
// counts like reading and writing: a first handle holding it is refused company by a second that
// leaves out SD.
INSTANTIATE_TEST_SUITE_P(
    Files, ShareModes,
    ::testing::Values(ShareCase{R, SR, R, SR, true}, ShareCase{R, SR, W, SR | SW, false},
                      ShareCase{W, SR, R, SR | SW, true}, ShareCase{W, SR, R, SR, false},
                      ShareCase{R, 0, R, SR | SW, false},
                      ShareCase{R | W, SR | SW, R | W, SR | SW, true},
                      ShareCase{R, SR | SW, R | DELETE, SR | SW, false},
                      ShareCase{R, SR | SD, R | DELETE, SR | SD, true},
                      ShareCase{0, 0, R | W, 0, true}, ShareCase{W, 0, R, SR | SW | SD, false},
                      ShareCase{R, SR | SW | SD, W, SW | SD, false},
                      ShareCase{R | DELETE, SR | SW | SD, R, SR | SW, false},
                      ShareCase{R, SR | SW, R, SR | SW, true}));

TEST_F(FilesTest, RefusedOpensLeaveTheFileAlone) {
    make_file("keep.txt", "contents");
    HANDLE holder = open_shared("C:\\keep.txt", R, SR);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS empties an existing file, so the share check has to come before the
    // truncation; the comparison of the contents below would show the wrong order.
    EXPECT_EQ(CreateFileA("C:\\keep.txt", W, SR | SW, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(CopyFileA("C:\\keep.txt", "C:\\keep.txt", FALSE));
    EXPECT_EQ(kvt::testing::read_file(on_c("keep.txt")), "contents");

    // Deleting and renaming need every open handle to share SD; the holder shares only reading.
    EXPECT_FALSE(DeleteFileA("C:\\keep.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("C:\\keep.txt", "C:\\moved.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(exists_on_c("keep.txt"));
    CloseHandle(holder);

    // With SD shared, both the rename and the delete under the new name succeed while the holder
    // is still open.
    holder = open_shared("C:\\keep.txt", R, SR | SD);
    EXPECT_TRUE(MoveFileA("C:\\keep.txt", "C:\\moved.txt"));
    EXPECT_TRUE(DeleteFileA("C:\\moved.txt"));
    CloseHandle(holder);
}

// Share modes live in one table whatever the number of files opened: nothing is made per file.
TEST_F(FilesTest, NoLockFilesStayBehind) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        make_file(name);
        const std::string dos = std::string("C:\\") + name;
        HANDLE a = open_shared(dos.c_str(), R, SR);
        HANDLE b = open_shared(dos.c_str(), R, SR);
        // Both readers share only reading, so this refused writer also takes the refusal path
        // through the table before the directory is listed.
        EXPECT_EQ(open_shared(dos.c_str(), W, SR | SW), INVALID_HANDLE_VALUE);
        CloseHandle(a);
        CloseHandle(b);
    }
    std::string locks = kvt::testing::desktop_dir() + "/locks";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(locks))
        left.push_back(entry.path().filename().string());
    // The exact comparison fails on an extra file as well as on a missing table.
    EXPECT_EQ(left, std::vector<std::string>{"share-table"});
}

// Opens that conflict and come at the same moment: never both, and never neither, which an
// open that gave up on meeting another's passing claim would cause.
TEST_F(FilesTest, OfTwoConflictingOpensAtOnceExactlyOneWins) {
    make_file("race.txt");
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> arrived{0};
        std::array<HANDLE, 2> opened{};
        std::array<DWORD, 2> errors{};
        auto open_at_once = [&](int side) {
            // Each side counts itself in and spins until the other has come, which brings the two
            // opens as close together as possible.
            arrived.fetch_add(1);
            while (arrived.load() < 2) {
            }
            // Neither side shares anything, so whichever claim comes first must shut the other
            // out.
            opened[side] = open_shared("C:\\race.txt", side ? W : R, 0);
            // The last error is kept per thread, so it is read on the thread that made the open.
            errors[side] = GetLastError();
        };
        std::thread other(open_at_once, 1);
        open_at_once(0);
        // The join must precede any look at the arrays, which are not atomic.
        other.join();
        const int winners =
            int(opened[0] != INVALID_HANDLE_VALUE) + int(opened[1] != INVALID_HANDLE_VALUE);
        ASSERT_EQ(winners, 1) << "round " << round << ", errors " << errors[0] << " " << errors[1];
        // The winner's handle would otherwise refuse both opens of the next round.
        for (HANDLE h : opened)
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
}

// A second process opens the file named by args[0] with the access and share mode of
// args[1], args[2] ("r", "w", "rw", "" ...); exit code 0, or the error.
int open_in_child(const std::vector<std::string>& args, bool hold) {
    // Letters become flags: "rw" gives both, and "" gives 0, which as a share mode shares nothing.
    auto bits = [](const std::string& text, DWORD read, DWORD write) {
        return (text.find('r') != std::string::npos ? read : 0) |
               (text.find('w') != std::string::npos ? write : 0);
    };
    HANDLE file = open_shared(args[0].c_str(), bits(args[1], R, W), bits(args[2], SR, SW));
    if (file == INVALID_HANDLE_VALUE) return int(GetLastError());
    if (hold) {
        // Written only once the file is open, so a parent that sees it knows the claim is in
        // force.
        kvt::testing::write_root_file("c/ready", "");
        // The time limit lets the child end by itself if the parent fails before writing "done".
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(kvt::testing::root_dir() + "/c/done") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CloseHandle(file);
    return 0;
}

// The parent starts this by the same name as a string, so the two must change together.
KVT_CHILD_MAIN(open_file) {
    return open_in_child(args, false);
}
KVT_CHILD_MAIN(hold_file) {
    return open_in_child(args, true);
}

TEST_F(FilesTest, ShareModesHoldBetweenProcesses) {
    make_file("shared.txt", "x");
    HANDLE mine = open_shared("C:\\shared.txt", R | W, SR);
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    // The parent's handle shares only reading: a writer is refused, while the reader after it
    // passes because it tolerates the parent's reading and writing.
    EXPECT_EQ(kvt::testing::run_child("open_file", {"C:\\shared.txt", "w", "rw"}),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(kvt::testing::run_child("open_file", {"C:\\SHARED.TXT", "r", "rw"}), 0);
    CloseHandle(mine);

    // Now the child holds the file and shares nothing, so even a plain read here must fail.
    pid_t holder = kvt::testing::spawn_child("hold_file", {"C:\\shared.txt", "r", ""});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exists_on_c("ready") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(exists_on_c("ready"));
    EXPECT_EQ(open_shared("C:\\shared.txt", R, SR | SW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA("C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    make_file("done", "");
    // The child closes its handle before it exits, so waiting for it guarantees that the claim is
    // gone before the last open.
    EXPECT_EQ(kvt::testing::wait_child(holder), 0);

    HANDLE after = open_shared("C:\\shared.txt", R, SR | SW);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    CloseHandle(after);
}

} // namespace
