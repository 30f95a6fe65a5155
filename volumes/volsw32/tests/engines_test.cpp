// The delete, search and copy engines on temporary trees through the local driver: their
// callback events as tables, name negotiation, a tree copied byte for byte between two
// volumes, aborted copies, and trees that hold symbolic links leading out of them.
#include "volume_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

using namespace volume_test;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class Engines : public VolumeTest {
  protected:
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every file and directory below a root, with the contents of each file.
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            std::string relative = fs::relative(entry.path(), root).string();
            out[relative] = entry.is_directory() ? "<dir>" : contents(entry.path());
        }
        return out;
    }
};

TEST_F(Engines, RecursiveDeleteEmptiesEachLevelBottomUpAndComesBack) {
    write_file("d/outer.txt", "o");
    write_file("d/inner/file.txt", "i");
    HGLOBAL volume = open_local("\\");
    Names names{{"d", FSNAME_DIRECTORY}};
    Recorder recorder;
    EXPECT_EQ(RDelete(volume, names.handle, RCOPY_RECURSIVE, recorder.user(), Recorder::callback),
              0);
    const std::vector<std::string> expected = {
        "dir C:\\",       "dir C:\\d\\inner",   "delete file.txt 2", "dir C:\\d",  "dir C:\\d",
        "delete inner 1", "delete outer.txt 2", "dir C:\\",          "delete d 1",
    };
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FALSE(fs::exists(on_c("d")));
    EXPECT_EQ(pwd(volume), "C:\\");
}

TEST_F(Engines, DeleteRepliesAndFlags) {
    const struct {
        const char* what;
        int flags;
        int reply_for_a; // the confirmation of a.txt
        int result;
        bool a_left, b_left, dir_left;
    } cases[] = {
        {"everything confirmed", 0, FSCB_GO, -1, false, false, true}, // dir is not empty
        {"a skipped, the rest goes on", 0, FSCB_SKIP, -1, true, false, true},
        {"cancelled at the first name: 0, nothing deleted", 0, FSERR_CANCELLED, 0, true, true,
         true},
        {"recursive takes the directory", RCOPY_RECURSIVE, FSCB_GO, 0, false, false, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(on_c("w"));
        write_file("w/a.txt", "a");
        write_file("w/b.txt", "b");
        write_file("w/full/x.txt", "x");
        HGLOBAL volume = open_local("\\w");
        Names names{{"a.txt", FSNAME_FILE}, {"b.txt", FSNAME_UNKNOWN}, {"full", FSNAME_DIRECTORY}};
        Recorder recorder;
        recorder.answer = [&](int code, LPARAM a, LPARAM) {
            if (code == FSCB_CONFIRM_DELETE && std::string((const char*)a) == "a.txt")
                return c.reply_for_a;
            return 0;
        };
        int result = RDelete(volume, names.handle, c.flags, recorder.user(), Recorder::callback);
        if (c.result < 0) {
            EXPECT_LT(result, 0) << c.what;
        } else {
            EXPECT_EQ(result, c.result) << c.what;
        }
        EXPECT_EQ(fs::exists(on_c("w/a.txt")), c.a_left) << c.what;
        EXPECT_EQ(fs::exists(on_c("w/b.txt")), c.b_left) << c.what;
        EXPECT_EQ(fs::exists(on_c("w/full")), c.dir_left) << c.what;
        EXPECT_EQ(pwd(volume), "C:\\w") << c.what;
    }
}

struct FindRecorder {
    std::vector<std::string> events;
    int cancel_after_polls = -1;
    static int WINAPI callback(LPARAM user, LPCSTR directory, LPCSTR full) {
        auto& self = *reinterpret_cast<FindRecorder*>(user);
        if (directory)
            self.events.push_back("in " + std::string(directory));
        else if (full)
            self.events.push_back("match " + std::string(full));
        else if (self.cancel_after_polls >= 0 && self.cancel_after_polls-- == 0)
            return FSERR_CANCELLED;
        return 0;
    }
};

TEST_F(Engines, FindReportsEveryDirectoryAndMatchWithItsFullPath) {
    write_file("s/a.txt", "");
    write_file("s/b.log", "");
    write_file("s/sub/c.txt", "");
    write_file("s/sub/deeper/d.log", "");
    HGLOBAL volume = open_local("\\");
    const struct {
        std::vector<const char*> patterns;
        int cancel_after_polls;
        int result;
        std::vector<std::string> events;
    } cases[] = {
        {{"*.txt"},
         -1,
         2,
         {"in C:\\s", "match C:\\s\\a.txt", "in C:\\s\\sub", "match C:\\s\\sub\\c.txt",
          "in C:\\s\\sub\\deeper"}},
        {{"*.log", "a.*"},
         -1,
         3,
         {"in C:\\s", "match C:\\s\\b.log", "match C:\\s\\a.txt", "in C:\\s\\sub",
          "in C:\\s\\sub\\deeper", "match C:\\s\\sub\\deeper\\d.log"}},
        {{}, -1, 0, {"in C:\\s", "in C:\\s\\sub", "in C:\\s\\sub\\deeper"}},
        {{"*.txt"}, 1, FSERR_CANCELLED, {}}, // the first call's reply is not used
    };
    for (const auto& c : cases) {
        HGLOBAL patterns = nullptr;
        for (const char* p : c.patterns) AddNameToList(&patterns, p, FSNAME_FILE);
        if (!patterns) {
            // A list of no names: a header alone.
            patterns = GlobalAlloc(GHND, sizeof(NAME_LIST));
        }
        FindRecorder recorder;
        recorder.cancel_after_polls = c.cancel_after_polls;
        auto* locked = static_cast<NAME_LIST*>(GlobalLock(patterns));
        EXPECT_EQ(RFind(volume, "s", locked, FindRecorder::callback, LPARAM(&recorder)), c.result);
        GlobalUnlock(patterns);
        DeleteNameList(patterns);
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(pwd(volume), "C:\\");
    }
    EXPECT_EQ(RFind(volume, "s", nullptr, FindRecorder::callback, 0), FSERR_INVAL);
}

TEST_F(Engines, TreeCopiedByteForByteBetweenTwoVolumes) {
    std::mt19937 random(17);
    std::string large(3 * 1024 * 1024 + 123, '\0');
    for (char& c : large) c = char(random());
    write_file("src/large.bin", large);
    write_file("src/empty.txt", "");
    write_file("src/with space & odd#chars;1.txt", "odd");
    write_file("src/\xc3\xa9t\xc3\xa9.txt", "accented");
    fs::create_directories(on_c("src/empty dir"));
    std::string deep = "src";
    for (int i = 0; i < 12; ++i) deep += "/n" + std::to_string(i);
    write_file(deep + "/leaf.txt", "leaf");
    fs::create_directories(on_c("dst"));

    HGLOBAL source = open_local("\\");
    // The second volume is drive Z:, the whole Linux tree, entered at the destination.
    HGLOBAL destination = open_local("\\");
    ASSERT_GE(chdir(destination, "Z:" + on_c("dst").string()), 0);
    Names names{{"src", FSNAME_DIRECTORY}};
    Recorder recorder;
    // Without RCOPY_RECURSIVE a directory is passed over.
    EXPECT_EQ(RCopy(names.handle, source, destination, 0, recorder.user(), Recorder::callback), 0);
    EXPECT_FALSE(fs::exists(on_c("dst/src")));
    EXPECT_EQ(RCopy(names.handle, source, destination, RCOPY_RECURSIVE, recorder.user(),
                    Recorder::callback),
              0);
    EXPECT_EQ(tree(on_c("dst/src")), tree(on_c("src")));
    EXPECT_EQ(pwd(source), "C:\\");
    EXPECT_EQ(pwd(destination).substr(0, 2), "Z:");
    EXPECT_TRUE(pwd(destination).ends_with("\\dst"));
    // Nothing but directories and the go-ahead for each open destination.
    for (const std::string& e : recorder.events)
        EXPECT_TRUE(e.starts_with("dir") || (e.starts_with("name") && e.ends_with(" 0"))) << e;
}

// A name beginning with a dot is hidden from a display, not absent from the tree: the copy
// takes it along, the search finds it and the delete removes it, so that the delete of a tree
// that holds one does not stop at a directory that still has it.
TEST_F(Engines, DotNamesAreCopiedFoundAndDeletedWithTheirTree) {
    write_file("t/.profile", "profile");
    write_file("t/.config/settings.txt", "settings");
    write_file("t/.config/.deeper/.x.txt", "x");
    write_file("t/plain.txt", "plain");
    fs::create_directories(on_c("dst"));
    HGLOBAL volume = open_local("\\");
    HGLOBAL destination = open_local("\\dst");
    Names names{{"t", FSNAME_DIRECTORY}};
    Recorder recorder;
    ASSERT_EQ(RCopy(names.handle, volume, destination, RCOPY_RECURSIVE, recorder.user(),
                    Recorder::callback),
              0);
    EXPECT_EQ(tree(on_c("dst/t")), tree(on_c("t")));
    EXPECT_EQ(tree(on_c("dst/t")).size(), 6u);

    HGLOBAL patterns = nullptr;
    AddNameToList(&patterns, "*.txt", FSNAME_FILE);
    FindRecorder found;
    auto* locked = static_cast<NAME_LIST*>(GlobalLock(patterns));
    EXPECT_EQ(RFind(volume, "t", locked, FindRecorder::callback, LPARAM(&found)), 3);
    GlobalUnlock(patterns);
    DeleteNameList(patterns);
    const std::vector<std::string> expected = {
        "in C:\\t",
        "match C:\\t\\plain.txt",
        "in C:\\t\\.config",
        "match C:\\t\\.config\\settings.txt",
        "in C:\\t\\.config\\.deeper",
        "match C:\\t\\.config\\.deeper\\.x.txt",
    };
    EXPECT_EQ(found.events, expected);

    EXPECT_EQ(RDelete(volume, names.handle, RCOPY_RECURSIVE, recorder.user(), Recorder::callback),
              0);
    EXPECT_FALSE(fs::exists(on_c("t")));
}

TEST_F(Engines, DestinationNamesAreNegotiated) {
    const struct {
        const char* what;
        const char* source;
        const char* destination;
        bool dos_destination;
        bool exists_read_only;
        bool exists;
        int flags;
        int reply_to_problem;
        const char* new_name;
        std::vector<std::string> problems;
        const char* copied_as; // null: nothing new in the directory
    } cases[] = {
        {"long name to DOS, renamed",
         "longfilename.txt",
         "longfilename.txt",
         true,
         false,
         false,
         0,
         FSCB_RENAME,
         "LONG.TXT",
         {"name longfilename.txt -72"},
         "LONG.TXT"},
        {"existing name, overwritten",
         "a.txt",
         "a.txt",
         false,
         false,
         true,
         0,
         FSCB_OVERWRITE,
         nullptr,
         {"name a.txt -17"},
         "a.txt"},
        {"existing name, skipped",
         "a.txt",
         "a.txt",
         false,
         false,
         true,
         0,
         FSCB_SKIP,
         nullptr,
         {"name a.txt -17"},
         nullptr},
        {"read-only destination refused",
         "a.txt",
         "a.txt",
         false,
         true,
         true,
         RCOPY_OVERWRITE,
         FSCB_SKIP,
         nullptr,
         {"name a.txt -13"},
         nullptr},
        {"a name that climbs out is refused",
         "a.txt",
         "..\\out.txt",
         false,
         false,
         false,
         0,
         FSCB_SKIP,
         nullptr,
         {"name ..\\out.txt -72"},
         nullptr},
        {"a drive prefix is refused, then renamed",
         "a.txt",
         "C:\\top.txt",
         false,
         false,
         false,
         0,
         FSCB_RENAME,
         "inside.txt",
         {"name C:\\top.txt -72"},
         "inside.txt"},
        // A device name is no file: the copy would vanish into the device unless asked.
        {"a device name is refused, then renamed",
         "nul",
         "nul",
         false,
         false,
         false,
         0,
         FSCB_RENAME,
         "nul.txt",
         {"name nul -72"},
         nullptr},
        {"a device name with an extension is refused, then renamed",
         "a.txt",
         "Com1.txt",
         false,
         false,
         false,
         0,
         FSCB_RENAME,
         "com1 file.txt",
         {"name Com1.txt -72"},
         "com1 file.txt"},
        {"a renamed name is checked again",
         "a.txt",
         "x.txt",
         true,
         false,
         false,
         0,
         FSCB_RENAME,
         "sub/evil.txt",
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        fs::remove_all(on_c("n"));
        write_file("n/from/" + std::string(c.source), "new contents");
        fs::create_directories(on_c("n/to"));
        if (c.exists) write_file("n/to/" + std::string(c.destination), "old");
        if (c.exists_read_only)
            fs::permissions(on_c("n/to/" + std::string(c.destination)), fs::perms::owner_read);
        HGLOBAL source = open_local("\\n\\from");
        HGLOBAL destination = open_local("\\n\\to");
        if (c.dos_destination) {
            auto* record = static_cast<FS_RECORD*>(GlobalLock(destination));
            record->bOSType = FSOS_DOS;
            GlobalUnlock(destination);
        }
        Recorder recorder;
        int renames = 0;
        recorder.answer = [&](int code, LPARAM, LPARAM b) {
            if (code != FSCB_NAME_PROBLEM) return 0;
            auto* problem = reinterpret_cast<LPFS_NAME_PROBLEM>(b);
            if (problem->lError == 0) return 0;
            // A second question about a rename's own name is skipped.
            if (c.reply_to_problem == FSCB_RENAME && renames++ == 0) {
                std::strcpy(problem->szNewName, c.new_name);
                return FSCB_RENAME;
            }
            return renames ? FSCB_SKIP : c.reply_to_problem;
        };
        int result = CopyOneFile(source, destination, c.source, c.destination, c.flags,
                                 recorder.user(), Recorder::callback);
        EXPECT_EQ(result, 0) << c.what;
        std::vector<std::string> problems;
        for (const std::string& e : recorder.events)
            if (e.starts_with("name") && !e.ends_with(" 0")) problems.push_back(e);
        if (!c.problems.empty()) {
            ASSERT_FALSE(problems.empty()) << c.what;
            EXPECT_EQ(problems.front(), c.problems.front()) << c.what;
        }
        EXPECT_FALSE(fs::exists(on_c("n/out.txt"))) << c.what;
        EXPECT_FALSE(fs::exists(on_c("top.txt"))) << c.what;
        EXPECT_FALSE(fs::exists(on_c("n/to/sub"))) << c.what;
        if (c.copied_as) {
            EXPECT_EQ(contents(on_c("n/to/" + std::string(c.copied_as))), "new contents") << c.what;
        }
        if (c.exists && !c.copied_as) {
            EXPECT_EQ(contents(on_c("n/to/" + std::string(c.destination))), "old") << c.what;
        }
        fs::permissions(on_c("n"), fs::perms::owner_all, fs::perm_options::add);
        for (auto& e : fs::recursive_directory_iterator(on_c("n")))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        FSClose(source);
        FSClose(destination);
        opened_.clear();
    }
}

// A file of several blocks and an odd length, moved inside the system where it can be:
// every byte arrives in place, and the running count climbs to the file's size.
TEST_F(Engines, ALargeCopyArrivesByteForByte) {
    std::string data((3 << 20) + 12345, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u) >> 11);
    write_file("a/big.bin", data);
    fs::create_directories(on_c("b"));
    HGLOBAL source = open_local("\\a");
    HGLOBAL destination = open_local("\\b");
    Names names{{"big.bin", FSNAME_FILE}};
    Recorder recorder;
    recorder.record_progress = true;
    ASSERT_EQ(RCopy(names.handle, source, destination, 0, recorder.user(), Recorder::callback), 0);
    EXPECT_TRUE(contents(on_c("b/big.bin")) == data);
    long last = -1;
    int reports = 0;
    for (const std::string& e : recorder.events) {
        if (!e.starts_with("progress ")) continue;
        long count = std::stol(e.substr(9));
        EXPECT_GT(count, last);
        last = count;
        ++reports;
    }
    EXPECT_EQ(last, long(data.size()));
    EXPECT_GT(reports, 3) << "a large copy reports as it goes";
}

TEST_F(Engines, AnAbortedCopyLeavesNoHalfFileUnderTheFinalName) {
    write_file("a/big.bin", std::string(8 << 20, 'b'));
    write_file("a/next.txt", "next");
    fs::create_directories(on_c("b"));
    HGLOBAL source = open_local("\\a");
    HGLOBAL destination = open_local("\\b");
    for (int abort_reply : {FSERR_CANCELLED, FSERR_IO}) {
        Names names{{"big.bin", FSNAME_FILE}, {"next.txt", FSNAME_FILE}};
        Recorder recorder;
        int progress = 0;
        recorder.answer = [&](int code, LPARAM, LPARAM b) {
            return code == FSCB_PROGRESS && b > 0 && ++progress == 3 ? abort_reply : 0;
        };
        int result =
            RCopy(names.handle, source, destination, 0, recorder.user(), Recorder::callback);
        EXPECT_EQ(result, abort_reply == FSERR_CANCELLED ? 0 : abort_reply);
        EXPECT_FALSE(fs::exists(on_c("b/big.bin"))) << abort_reply;
        EXPECT_FALSE(fs::exists(on_c("b/next.txt"))) << "the first failure ends the copy";
    }
}

// A copy over an existing file that fails part way (cancelled, refused by the callback) leaves
// the old file as it was and nothing beside it; one that completes takes the old file's place
// and its permissions.
TEST_F(Engines, ACopyOverAFileReplacesItOnlyWhenComplete) {
    const std::string data(8 << 20, 'n');
    write_file("a/big.bin", data);
    write_file("b/big.bin", "old");
    fs::permissions(on_c("b/big.bin"), fs::perms(0750));
    HGLOBAL source = open_local("\\a");
    HGLOBAL destination = open_local("\\b");
    for (int abort_reply : {FSERR_CANCELLED, FSERR_IO}) {
        Names names{{"big.bin", FSNAME_FILE}};
        Recorder recorder;
        int progress = 0;
        recorder.answer = [&](int code, LPARAM, LPARAM b) {
            return code == FSCB_PROGRESS && b > 0 && ++progress == 3 ? abort_reply : 0;
        };
        EXPECT_EQ(RCopy(names.handle, source, destination, RCOPY_OVERWRITE, recorder.user(),
                        Recorder::callback),
                  abort_reply == FSERR_CANCELLED ? 0 : abort_reply);
        EXPECT_EQ(contents(on_c("b/big.bin")), "old") << abort_reply;
        EXPECT_EQ(names_in(on_c("b")), std::vector<std::string>{"big.bin"}) << abort_reply;
    }
    Names names{{"big.bin", FSNAME_FILE}};
    Recorder recorder;
    EXPECT_EQ(RCopy(names.handle, source, destination, RCOPY_OVERWRITE, recorder.user(),
                    Recorder::callback),
              0);
    EXPECT_TRUE(contents(on_c("b/big.bin")) == data);
    EXPECT_EQ(fs::status(on_c("b/big.bin")).permissions(), fs::perms(0750));
    EXPECT_EQ(names_in(on_c("b")), std::vector<std::string>{"big.bin"});
}

// 5 MB over a 1 MB file on a disk of 2 MB, in a mount namespace of this child's own.
KVT_CHILD_MAIN(copy_over_a_file_on_a_full_disk) {
    const std::string old_contents(1 << 20, 'o');
    write_file("src/data.bin", std::string(5 << 20, 'n'));
    if (!mount_small_disk("full", "2m")) return child_cannot_isolate;
    write_file("full/data.bin", old_contents);
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL source = nullptr, destination = nullptr;
    if (FSOpen(&source, "local", "", "", "C:\\", &info) < 0 ||
        FSOpen(&destination, "local", "", "", "C:\\", &info) < 0 ||
        VolumeTest::chdir(source, "\\src") < 0 || VolumeTest::chdir(destination, "\\full") < 0)
        return 1;
    Names names{{"data.bin", FSNAME_FILE}};
    Recorder recorder;
    const int result = RCopy(names.handle, source, destination, RCOPY_OVERWRITE, recorder.user(),
                             Recorder::callback);
    FSClose(source);
    FSClose(destination);
    if (result != FSERR_DISKFULL) return 2;
    if (contents_of(on_c("full/data.bin")) != old_contents) return 3;
    if (names_in(on_c("full")) != std::vector<std::string>{"data.bin"}) return 4;
    return 0;
}

TEST_F(Engines, AFailedCopyOverAFileOnAFullDiskKeepsTheFile) {
    const int outcome = kvt::testing::run_child("copy_over_a_file_on_a_full_disk");
    if (outcome == child_cannot_isolate) GTEST_SKIP() << "no mount namespace for this process";
    // 2: not reported as a full disk; 3: the old file changed or went; 4: something left beside it.
    EXPECT_EQ(outcome, 0);
}

// What is missing is named once, and never answered with another name: a destination
// directory removed after it was chosen (a file, and a tree, copied into it), and a source
// link that leads nowhere. A caller that renames whatever it is asked about (as the file
// manager does with illegal names) would otherwise be asked for ever.
TEST_F(Engines, WhatIsMissingIsNamedOnce) {
    write_file("src/a.txt", "a");
    write_file("src/tree/b.txt", "b");
    fs::create_symlink(on_c("src/nowhere"), on_c("src/dangling"));
    struct Case {
        const char* what;
        const char* name;
        int kind;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"file into a removed directory", "a.txt", FSNAME_FILE, {"name C:\\gone -2"}},
        {"tree into a removed directory", "tree", FSNAME_DIRECTORY, {"name C:\\gone -2"}},
        {"a link to nothing", "dangling", FSNAME_FILE, {"name dangling -2"}},
    };
    HGLOBAL source = open_local("\\src");
    for (const Case& c : cases) {
        fs::create_directories(on_c("gone"));
        HGLOBAL destination = open_local("\\gone");
        fs::remove_all(on_c("gone"));
        Names names{{c.name, c.kind}};
        Recorder recorder;
        int asked = 0;
        recorder.answer = [&](int code, LPARAM, LPARAM b) {
            if (code != FSCB_NAME_PROBLEM) return 0;
            if (++asked > 5) return int(FSERR_CANCELLED);
            auto* problem = reinterpret_cast<LPFS_NAME_PROBLEM>(b);
            if (problem->lError == 0) return 0;
            std::snprintf(problem->szNewName, sizeof problem->szNewName, "renamed%d", asked);
            return FSCB_RENAME;
        };
        EXPECT_EQ(RCopy(names.handle, source, destination, RCOPY_RECURSIVE, recorder.user(),
                        Recorder::callback),
                  FSERR_NOENT)
            << c.what;
        std::vector<std::string> problems;
        for (const std::string& e : recorder.events)
            if (e.starts_with("name")) problems.push_back(e);
        EXPECT_EQ(problems, c.events) << c.what;
        EXPECT_FALSE(fs::exists(on_c("gone"))) << c.what;
    }
}

// A local file whose Linux name no DOS name can reach cannot be opened for the copy, nor can
// such a directory be entered: it is named to the caller as a source that cannot be read, and
// every other file of its tree, before and after it and in the folders that follow, is
// copied. A reply below zero still stops the copy there.
TEST_F(Engines, OneUnreadableNameStopsNothingElse) {
    const std::vector<std::string> files = {
        "new\nline.txt", "tab\there.txt", "back\\slash.txt", "co:lon.txt",
        "st*r.txt",      "ques?tion.txt", "trailing.",       "CON"};
    // A directory named CON is entered: only a file of that name is a device.
    const std::vector<std::string> directories = {"new\nline", "back\\slash", "ques?tion",
                                                  "trailing."};
    std::vector<std::pair<std::string, bool>> cases;
    for (const std::string& name : files) cases.emplace_back(name, false);
    for (const std::string& name : directories) cases.emplace_back(name, true);
    for (const auto& [name, directory] : cases) {
        fs::remove_all(on_c("bad"));
        fs::remove_all(on_c("out"));
        write_file("bad/a.txt", "a");
        write_file("bad/" + name + (directory ? "/in.txt" : ""), "unreachable");
        write_file("bad/zz.txt", "zz");
        write_file("bad/sub/inner.txt", "inner");
        write_file("bad/~after/last.txt", "last");
        fs::create_directories(on_c("out"));
        HGLOBAL source = open_local("\\");
        HGLOBAL destination = open_local("\\out");
        Names list{{"bad", FSNAME_DIRECTORY}, {"later.txt", FSNAME_FILE}};
        write_file("later.txt", "later");
        Recorder recorder;
        EXPECT_EQ(RCopy(list.handle, source, destination, RCOPY_RECURSIVE, recorder.user(),
                        Recorder::callback),
                  0);
        std::vector<std::string> problems;
        for (const std::string& e : recorder.events)
            if (e.starts_with("name") && !e.ends_with(" 0")) problems.push_back(e);
        EXPECT_EQ(problems, std::vector<std::string>{"name " + name + " -160"}) << name;
        auto copied = tree(on_c("out"));
        const std::map<std::string, std::string> expected = {{"bad", "<dir>"},
                                                             {"bad/a.txt", "a"},
                                                             {"bad/zz.txt", "zz"},
                                                             {"bad/sub", "<dir>"},
                                                             {"bad/sub/inner.txt", "inner"},
                                                             {"bad/~after", "<dir>"},
                                                             {"bad/~after/last.txt", "last"},
                                                             {"later.txt", "later"}};
        EXPECT_EQ(copied, expected) << name;

        // The caller may still stop the copy at that name.
        fs::remove_all(on_c("out"));
        fs::create_directories(on_c("out"));
        Recorder stopping;
        stopping.answer = [](int code, LPARAM, LPARAM b) {
            return code == FSCB_NAME_PROBLEM && reinterpret_cast<LPFS_NAME_PROBLEM>(b)->lError != 0
                       ? int(FSERR_CANCELLED)
                       : 0;
        };
        EXPECT_EQ(RCopy(list.handle, source, destination, RCOPY_RECURSIVE, stopping.user(),
                        Recorder::callback),
                  0);
        EXPECT_FALSE(fs::exists(on_c("out/later.txt"))) << name;
        FSClose(source);
        FSClose(destination);
        opened_.clear();
    }
}

// Links in a tree copied between local drives are made again as links, leading where the
// originals lead; none leads the copy or the delete out of the tree.
TEST_F(Engines, LinksNeverLeadAWalkOutOfItsTree) {
    write_file("outside/secret.txt", "secret");
    write_file("outside/dir/kept.txt", "kept");
    write_file("t/real.txt", "real");
    fs::create_symlink(on_c("outside/secret.txt"), on_c("t/file-link"));
    fs::create_symlink(on_c("outside/dir"), on_c("t/dir-link"));
    fs::create_symlink("nowhere", on_c("t/dangling-link"));
    // A destination whose directory of the tree's name is a link out of the destination.
    fs::create_directories(on_c("dst"));
    fs::create_symlink(on_c("outside"), on_c("dst/t"));
    HGLOBAL volume = open_local("\\");
    HGLOBAL destination = open_local("\\dst");
    Names names{{"t", FSNAME_DIRECTORY}};
    Recorder recorder;
    recorder.answer = [](int code, LPARAM, LPARAM b) {
        if (code == FSCB_NAME_PROBLEM && reinterpret_cast<LPFS_NAME_PROBLEM>(b)->lError != 0) {
            std::strcpy(reinterpret_cast<LPFS_NAME_PROBLEM>(b)->szNewName, "t2");
            return FSCB_RENAME;
        }
        return 0;
    };
    EXPECT_EQ(RCopy(names.handle, volume, destination, RCOPY_RECURSIVE | RCOPY_OVERWRITE,
                    recorder.user(), Recorder::callback),
              0);
    EXPECT_EQ(contents(on_c("dst/t2/real.txt")), "real");
    for (const char* link : {"file-link", "dir-link", "dangling-link"}) {
        EXPECT_TRUE(fs::is_symlink(on_c("dst/t2/"s + link))) << link;
        EXPECT_EQ(fs::read_symlink(on_c("dst/t2/"s + link)), fs::read_symlink(on_c("t/"s + link)))
            << link;
    }
    EXPECT_EQ(names_in(on_c("dst/t2")),
              (std::vector<std::string>{"dangling-link", "dir-link", "file-link", "real.txt"}));
    EXPECT_FALSE(fs::exists(on_c("outside/real.txt"))) << "nothing written through dst\\t";

    // A link to a directory chosen for a recursive delete goes as the link, its tree stays.
    Names link{{"dir-link", FSNAME_DIRECTORY}};
    ASSERT_GE(chdir(volume, "\\t"), 0);
    EXPECT_EQ(RDelete(volume, link.handle, RCOPY_RECURSIVE, recorder.user(), Recorder::callback),
              0);
    EXPECT_FALSE(fs::is_symlink(on_c("t/dir-link")));
    EXPECT_EQ(contents(on_c("outside/dir/kept.txt")), "kept");
    ASSERT_GE(chdir(volume, "\\"), 0);

    EXPECT_EQ(RDelete(volume, names.handle, RCOPY_RECURSIVE, recorder.user(), Recorder::callback),
              0);
    EXPECT_FALSE(fs::exists(on_c("t")));
    EXPECT_EQ(contents(on_c("outside/secret.txt")), "secret");
    EXPECT_EQ(contents(on_c("outside/dir/kept.txt")), "kept");
}

} // namespace
