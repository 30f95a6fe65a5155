// The fixture of the file tests: a drive table of C: (inside the root) and D: (beside it,
// outside the root) with no Z:, empty drives, and C:\ as the current directory.
#pragma once

#include "dos_path.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root_ = kvt::testing::root_dir();
        fs::remove_all(root_ + "/c");
        fs::remove_all(root_ + "/d");
        fs::create_directories(root_ + "/c");
        fs::create_directories(root_ + "/d");
        kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nD=d\r\n");
        kvt::reset_drive_state();
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    }

    // The Linux path of a file below C:'s root ("dir/file").
    std::string on_c(const std::string& relative) const { return root_ + "/c/" + relative; }

    void make_file(const std::string& relative, const std::string& contents = "data") const {
        kvt::testing::write_root_file("c/" + relative, contents);
    }

    void make_dir(const std::string& relative) const {
        std::filesystem::create_directories(on_c(relative));
    }

    bool exists_on_c(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::symlink_status(on_c(relative)));
    }

    std::string root_;
};
