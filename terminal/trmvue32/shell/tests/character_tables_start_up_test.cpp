// Start-up when no KVT_CFG directory holds the character tables: the default profile names its
// keyboard map by a path, and the tables lie only beside that map, where the program finds
// them instead of ending with "Cannot find PCTOHOST.MAP". The table checked is compared with
// the bytes of the shipped file itself.
#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "resource_ids.h"
#include "session_profile.h"
#include "tests/program_run.h"

#include "win/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace trmvue32;

constexpr int kWindowsFamily = 5;
constexpr int kTablesPerFamily = 15;
constexpr int kHostToPcTableBytes = 128;

std::string shipped(const char* name) {
    return kvt::testing::read_file(std::string(TRMVUE32_CONFIG_DIR) + "/" + name);
}

class TablesBesideTheKeyMap : public test_support::ProgramRunTest {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        // KVT_CFG names a directory that holds neither table nor map.
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=C:\\CFG\nPROFILE=C:\\PROFILES\n");
        kvt::testing::write_root_file("c/CFG/.keep", "");
        for (const char* name : {"US101.KQV", "PCTOHOST.MAP", "HOSTTOPC.MAP"})
            kvt::testing::write_root_file(std::string("c/MAPS/") + name, shipped(name));
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "maps");
        set_field_text(p.transport_name, "tnprot");
        set_field_text(p.keyboard_map, "C:\\MAPS\\US101.KQV");
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/default.pqv",
                                      std::string(image.begin(), image.end()));
        // A refusal would be the program's box, answered so that the test ends.
        kvt::testing::answer_with_button("trmvue32", IDOK);
    }
};

TEST_F(TablesBesideTheKeyMap, StartUpReadsTheTablesFromTheKeyMapsDirectory) {
    bool ran = false;
    std::string table;
    run([&] {
        ran = true;
        if (const std::uint8_t* t = EmuWiredServices().tables().LoadHostToPcTable(0))
            table.assign(reinterpret_cast<const char*>(t), kHostToPcTableBytes);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.message_box) << shown.message;
    ASSERT_TRUE(ran) << "start-up ended before the message loop";
    EXPECT_EQ(table, shipped("HOSTTOPC.MAP")
                         .substr(kWindowsFamily * kTablesPerFamily * kHostToPcTableBytes,
                                 kHostToPcTableBytes));
    EXPECT_FALSE(std::filesystem::exists(kvt::testing::root_dir() + "/c/CFG/PCTOHOST.MAP"));
}

} // namespace
