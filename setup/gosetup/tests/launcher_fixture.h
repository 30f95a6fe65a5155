// The distribution medium for the launcher's tests: C:\MEDIA with an install folder per
// language, where a language's engine is a stand-in script that records the directory it was
// started in and its arguments.
#pragma once

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace launchertest {

inline std::string record_path() {
    return kvt::testing::root_dir() + "/started.txt";
}

// The medium with an engine in each of the folders.
inline void make_medium(std::initializer_list<const char*> folders) {
    kvt::testing::write_root_file("c/MEDIA/gosetup.exe", "");
    for (const char* folder : folders) {
        std::string relative = std::string("c/MEDIA/install/") + folder + "/_setup.exe";
        kvt::testing::write_root_file(relative, "#!/bin/sh\necho \"$PWD|$#|$*\" >> '" +
                                                    record_path() + "'\n");
        ::chmod((kvt::testing::root_dir() + "/" + relative).c_str(), 0755);
    }
    // A folder without its engine.
    kvt::testing::write_root_file("c/MEDIA/install/francais/readme.txt", "no engine here\n");
}

// What the engines recorded, once one has run (or after the wait when none did).
inline std::string started(int wait_ms = 5000) {
    for (int waited = 0; waited < wait_ms; waited += 20) {
        std::string text = kvt::testing::read_file(record_path());
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

} // namespace launchertest
