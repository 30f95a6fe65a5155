// The emulator as the facade wires it: the host's key definitions reach the key strings, the
// character tables decide what a host byte shows and what a typed one sends, the printer
// controller hands its bytes to the printer and not to the screen, and capture and replies
// leave through their services.
#include "emu_facade.h"
#include "emu_services.h"
#include "term_view.h"

#include "../../view/tests/view_fixture.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace trmvue32 {
namespace {

std::string shipped(const std::string& name) {
    return kvt::testing::read_file(std::string(TRMVUE32_CHARMAP_DIR) + "/" + name);
}

class WiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The shipped table files, found through the configuration list.
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/CFG");
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/TEMP");
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
        kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", shipped("HOSTTOPC.MAP"));
        kvt::testing::write_root_file("c/CFG/PCTOHOST.MAP", shipped("PCTOHOST.MAP"));
        profile = testing::default_profile();
        window = testing::make_main_window();
        EmuWiredServices().set_host_output(
            [this](std::string_view bytes) { replies.append(bytes); });
    }
    void TearDown() override {
        EmuDestroy();
        EmuWiredServices().set_host_output(nullptr);
        EmuWiredServices().print_capture().set_bypass_printer(false);
        DestroyWindow(window);
    }
    void create(int emulation) {
        profile.emulation = static_cast<std::int16_t>(emulation);
        ASSERT_EQ(EmuCreate(window, GetModuleHandleA(nullptr), nullptr, SW_SHOWNORMAL, "trmvue32",
                            &profile),
                  1);
        // What session open does: the character sets and the PC-to-host table of the set.
        EmuLoadCharSets();
        EmuLoadCodeSet();
    }
    void feed(std::string_view bytes) {
        // Whole, as the receive feed hands it over: runs go quietly while the hooks are idle.
        EmuCurrentView()->parser().FeedBuffer(
            {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    }
    std::string row(int r) const { return EmuCurrentView()->screen().row_text(r); }
    static std::string key(int number) {
        const char* text = EmuKeyString(number);
        return text != nullptr ? text : "<none>";
    }

    SessionProfile profile{};
    HWND window = nullptr;
    std::string replies;
};

TEST_F(WiringTest, HostDefinedKeysReachTheKeyStrings) {
    create(2);
    EXPECT_EQ(key(16), "<none>"); // shifted F6 sends nothing until the host defines it
    feed("\x1bP1;1|17/4142\x1b\\");
    EXPECT_EQ(key(16), "AB");
    feed("\x1bP0;1|\x1b\\"); // every key cleared
    EXPECT_EQ(key(16), "<none>");

    create(4);
    feed("\x1bQ0'hello'");
    EXPECT_EQ(key(13), "hello");
}

TEST_F(WiringTest, NationalTablesChangeWhatHostBytesShowAndTypedBytesSend) {
    profile.national_charset = 6;
    create(2);
    // The profile's set (German) holds from the start; designations change it.
    feed("[\x1b(B[\x1b(K[");
    EXPECT_EQ(row(0).substr(0, 3), "\xC4[\xC4");

    // Typed characters go out through the PC-to-host table of the national set.
    EXPECT_EQ(EmuKeyChar(0xC4), '[');
    EXPECT_EQ(EmuKeyChar('a'), 'a');
}

// A session of the VT52 emulation reads the host's VT52 sequences from the first byte, also after
// the session starts and after the Setup dialog switches the emulation to VT52; a switch back
// reads VT220 sequences again.
TEST_F(WiringTest, Vt52EmulationReadsVt52SequencesFromTheStart) {
    const auto cursor = [] { return EmuGetCursor(); };
    create(0);
    // ESC Y takes row and column as bytes less 31: % is row 6, * column 11 (1-based).
    feed("\x1bY%*");
    EXPECT_EQ(cursor(), DWORD(5 * 65536 + 10));
    feed("AB\x1bH\x1bJ\x1bY!!C");
    EXPECT_EQ(row(5).substr(0, 12), std::string(12, ' ')) << "ESC H homes, ESC J erases";
    EXPECT_EQ(row(1)[1], 'C');
    EmuSessionStart();
    feed("\x1bY$$");
    EXPECT_EQ(cursor(), DWORD(4 * 65536 + 4));

    create(2);
    profile.emulation = 0;
    EmuApplyProfile(&profile);
    feed("\x1bY%*");
    EXPECT_EQ(cursor(), DWORD(5 * 65536 + 10));
    profile.emulation = 2;
    EmuApplyProfile(&profile);
    feed("\x1b[3;4H");
    EXPECT_EQ(cursor(), DWORD(2 * 65536 + 3));
}

TEST_F(WiringTest, RepliesLeaveThroughTheHostOutput) {
    create(2);
    feed("\x1b[5n");
    EXPECT_EQ(replies, "\x1b[0n");
}

TEST_F(WiringTest, CaptureTakesEachKindOfCharacter) {
    struct Case {
        CaptureKind kind;
        std::string expected;
    };
    const std::string received = "\x1b[1mA\x1b(K[\r\n";
    const Case cases[] = {
        {CaptureKind::all, received},
        // The trace line goes to the file at once, ahead of the characters the ring holds.
        {CaptureKind::host, "\n[Loading G0 with K set]\nA[\r\n"},
        {CaptureKind::pc, "A\xC4\r\n"},
    };
    create(2);
    const std::string file = kvt::testing::root_dir() + "/c/TEMP/CAPTURE.TXT";
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        feed("\x1b(B");
        CaptureSink& sink = EmuWiredServices().capture();
        ASSERT_TRUE(sink.start("C:\\TEMP\\CAPTURE.TXT", CaptureAmount::continuous, c.kind));
        feed(received);
        sink.stop();
        const std::string captured =
            std::filesystem::exists(file) ? kvt::testing::read_file(file) : "<no file>";
        EXPECT_EQ(captured, c.expected) << int(c.kind);
    }
}

TEST_F(WiringTest, PrinterControllerHandsItsBytesToThePrinterAndNotToTheScreen) {
    create(2);
    EmuWiredServices().print_capture().set_bypass_printer(true);
    const std::filesystem::path printed = kvt::testing::root_dir() + "/printed";
    std::filesystem::remove_all(printed);
    feed("before\x1b[5i");
    EXPECT_TRUE(EmuWiredServices().print_capture().continuous_print());
    feed("\x1b(0raw text\r\n\x1b[4iafter");
    EXPECT_FALSE(EmuWiredServices().print_capture().continuous_print());
    EXPECT_FALSE(EmuWiredServices().capture().active());
    EXPECT_EQ(row(0).substr(0, 11), "beforeafter");
    EXPECT_EQ(row(1).substr(0, 8), std::string(8, ' '));
    ASSERT_TRUE(std::filesystem::exists(printed));
    std::vector<std::string> jobs;
    for (const auto& entry : std::filesystem::directory_iterator(printed))
        jobs.push_back(kvt::testing::read_file(entry.path().string()));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], "\x1b(0raw text\r\n");
    EXPECT_FALSE(EmuCurrentView()->screen().mode_bit(ModeWord::second, mode2::kPrinterController));
}

} // namespace
} // namespace trmvue32
