// Puts the shipped sample sequence and screen files into the test's C:\WIZ.
#pragma once

#include "testing/testing.h"

#include <string>

namespace regwiz::test {

inline constexpr const char* sample_dir = "C:\\WIZ";

inline void install_samples() {
    for (const char* name :
         {"REGISTER.SEQ", "WELCOME.FRM", "USERINFO.FRM", "FINISH.FRM", "THANKS.FRM"})
        kvt::testing::write_root_file(
            std::string("c/WIZ/") + name,
            kvt::testing::read_file(std::string(REGWIZ_SAMPLES) + "/" + name));
}

} // namespace regwiz::test
