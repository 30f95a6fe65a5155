// Files replaced through a new copy reach the disk in the order that survives a power cut: the
// copy's data flushed before the rename, the directory after it. Seen from outside, in the
// calls the writing process makes. A copy left by a writer killed before its rename goes at the
// next write of the file and at the next process's first read.
#include "testing/testing.h"
#include "testing/traced_calls.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvt::testing::first_call_with;
using kvt::testing::root_dir;

KVT_CHILD_MAIN(write_one_setting) {
    return WritePrivateProfileStringA("Saved", "Key", "value", "C:\\WINDOWS\\FLUSHED.INI") ? 0 : 20;
}

KVT_CHILD_MAIN(move_written_through) {
    HANDLE file = CreateFileA("C:\\MOVED.TMP", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 20;
    DWORD written = 0;
    const bool complete = WriteFile(file, "moved", 5, &written, nullptr) && written == 5;
    CloseHandle(file);
    if (!complete) return 21;
    return MoveFileExA("C:\\MOVED.TMP", "C:\\MOVED.DAT",
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : 22;
}

KVT_CHILD_MAIN(read_one_setting) {
    char value[16] = {};
    GetPrivateProfileStringA("Saved", "Key", "", value, sizeof value, "C:\\WINDOWS\\FLUSHED.INI");
    return std::string(value) == "value" ? 0 : 20;
}

struct FlushCase {
    const char* child;
    const char* copy;      // below the root
    const char* file;      // below the root
    const char* directory; // below the root
};

const FlushCase flush_cases[] = {
    {"write_one_setting", "c/WINDOWS/FLUSHED.INI.~new", "c/WINDOWS/FLUSHED.INI", "c/WINDOWS"},
    {"move_written_through", "c/MOVED.TMP", "c/MOVED.DAT", "c"},
};

TEST(FlushedWrites, TheCopyBeforeItsRenameAndTheDirectoryAfter) {
    fs::create_directories(root_dir() + "/c/WINDOWS");
    for (const FlushCase& c : flush_cases) {
        SCOPED_TRACE(c.child);
        const std::string copy = root_dir() + "/" + c.copy;
        const std::string file = root_dir() + "/" + c.file;
        const std::string directory = root_dir() + "/" + c.directory;
        auto calls = kvt::testing::traced_child_calls(c.child, {},
                                                      "fsync,fdatasync,rename,renameat,renameat2");
        ASSERT_TRUE(calls);
        const int copy_flushed = first_call_with(*calls, {"sync(", "<" + copy + ">"});
        const int renamed =
            first_call_with(*calls, {"rename", "\"" + copy + "\"", "\"" + file + "\""});
        EXPECT_GE(renamed, 0) << testing::PrintToString(*calls);
        if (renamed < 0) continue;
        EXPECT_GE(copy_flushed, 0) << testing::PrintToString(*calls);
        EXPECT_LT(copy_flushed, renamed);
        EXPECT_GE(first_call_with(*calls, {"sync(", "<" + directory + ">"}, renamed), 0)
            << testing::PrintToString(*calls);
    }
}

TEST(FlushedWrites, ACopyLeftByAKilledWriterGoesAtTheNextWriteAndRead) {
    const std::string copy = root_dir() + "/c/WINDOWS/FLUSHED.INI.~new";
    for (const char* next : {"write_one_setting", "read_one_setting"}) {
        SCOPED_TRACE(next);
        kvt::testing::write_root_file("c/WINDOWS/FLUSHED.INI", "[Saved]\r\nKey=value\r\n");
        kvt::testing::write_root_file("c/WINDOWS/FLUSHED.INI.~new", "");
        EXPECT_EQ(kvt::testing::run_child(next), 0);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(kvt::testing::read_file(root_dir() + "/c/WINDOWS/FLUSHED.INI"),
                  "[Saved]\r\nKey=value\r\n");
    }
}

} // namespace
