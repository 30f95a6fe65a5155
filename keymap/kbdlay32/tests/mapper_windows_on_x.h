// Test support for the mapper's windows on a private X server: the server started (the test is
// skipped where none is installed) and the platform pointed at it before the library is loaded.
#pragma once

#include "mapper_windows.h"

#include "testing/xvfb.h"

#include <cstdlib>

namespace mapper_test {

class MapperWindowOnXTest : public MapperWindowTest {
  protected:
    // A derived SetUp goes on only when neither IsSkipped() nor HasFatalFailure().
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        MapperWindowTest::SetUp();
    }
    void TearDown() override {
        MapperWindowTest::TearDown();
        xvfb.stop();
    }
    kvt::testing::Xvfb xvfb;
};

} // namespace mapper_test
