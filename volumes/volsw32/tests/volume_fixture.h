// Test support: local file systems opened through the switch on trees below the test's
// drive C:, moveable text blocks, name lists, and an engine callback that records what the
// engines tell it and answers from a script.
#pragma once

#include "volsw32.h"

#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace volume_test {

#ifdef KVT_SUITE_BIN_DIR
// A test that runs beside a stand-in code-set library, away from the suite's modules: the
// switch finds its drivers there through the library path.
class SuiteModules : public ::testing::Environment {
  public:
    void SetUp() override { setenv("KVT_LIBPATH", KVT_SUITE_BIN_DIR, 1); }
};
inline const ::testing::Environment* const suite_modules =
    ::testing::AddGlobalTestEnvironment(new SuiteModules);
#endif

inline HGLOBAL block(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

inline std::string text_of(HGLOBAL h) {
    auto* p = static_cast<const char*>(GlobalLock(h));
    std::string out = p ? p : "";
    if (p) GlobalUnlock(h);
    return out;
}

// The Linux path of a path below drive C:.
inline std::filesystem::path on_c(const std::string& relative) {
    return std::filesystem::path(kvt::testing::root_dir()) / "c" / relative;
}

inline void write_file(const std::string& relative, const std::string& contents) {
    kvt::testing::write_root_file("c/" + relative, contents);
}

inline std::string contents_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child's exit code when it cannot have a mount namespace of its own.
inline constexpr int child_cannot_isolate = 77;

// In a child process only: a small disk (a tmpfs of `size`, "2m") mounted on a directory below
// drive C:, seen by this process alone and gone with it; false when the process may not.
inline bool mount_small_disk(const std::string& relative, const char* size) {
    std::filesystem::create_directories(on_c(relative));
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = std::string("size=") + size;
    return ::mount("tmpfs", on_c(relative).c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A name list built from (name, kind) pairs, freed with the object.
class Names {
  public:
    Names(std::initializer_list<std::pair<const char*, int>> names) {
        for (auto& [name, kind] : names) AddNameToList(&handle, name, kind);
    }
    ~Names() { DeleteNameList(handle); }
    HGLOBAL handle = nullptr;
};

// What an engine said, one line per callback, and how it is answered.
struct Recorder {
    std::vector<std::string> events;
    bool record_polls = false;
    bool record_progress = false;
    // Answers by callback code; the default goes on (and takes every open destination).
    std::function<int(int code, LPARAM a, LPARAM b)> answer;

    static int WINAPI callback(LPARAM user, int code, LPARAM a, LPARAM b) {
        auto& self = *reinterpret_cast<Recorder*>(user);
        switch (code) {
        case FSCB_DIRECTORY:
            self.events.push_back("dir " + std::string((const char*)a));
            break;
        case FSCB_CONFIRM_DELETE:
            self.events.push_back("delete " + std::string((const char*)a) + " " +
                                  std::to_string(b));
            break;
        case FSCB_NAME_PROBLEM:
            self.events.push_back("name " + std::string((const char*)a) + " " +
                                  std::to_string(((LPFS_NAME_PROBLEM)b)->lError));
            break;
        case FSCB_POLL:
            if (self.record_polls) self.events.push_back("poll");
            break;
        case FSCB_PROGRESS:
            if (self.record_progress) self.events.push_back("progress " + std::to_string(b));
            break;
        default:
            break;
        }
        return self.answer ? self.answer(code, a, b) : 0;
    }
    LPARAM user() { return LPARAM(this); }
};

class VolumeTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (HGLOBAL fs : opened_) FSClose(fs);
    }

    // A local file system on drive C: whose current directory is the given one.
    HGLOBAL open_local(const std::string& directory = "\\") {
        HGLOBAL fs = local_volume();
        EXPECT_NE(fs, nullptr);
        opened_.push_back(fs);
        EXPECT_GE(chdir(fs, directory), 0) << directory;
        return fs;
    }

  public:
    // A local file system on drive C: at its root; null when it cannot be opened.
    static HGLOBAL local_volume() {
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_LOCAL;
        info.bOSType = FSOS_WIN95;
        HGLOBAL fs = nullptr;
        return FSOpen(&fs, "local", "", "", "C:\\", &info) < 0 ? nullptr : fs;
    }

    static int chdir(HGLOBAL fs, const std::string& path) {
        HGLOBAL p = block(path);
        int result = ChDir(p, fs);
        GlobalFree(p);
        return result;
    }

    static std::string pwd(HGLOBAL fs) {
        HGLOBAL out = nullptr;
        if (PWD(fs, &out) < 0) return "(failed)";
        std::string text = text_of(out);
        GlobalFree(out);
        return text;
    }

  protected:
    std::vector<HGLOBAL> opened_;
};

} // namespace volume_test
