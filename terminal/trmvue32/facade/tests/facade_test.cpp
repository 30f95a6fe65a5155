// The emulator facade: the mode table, the calls without an emulator, creating VT and PC ANSI
// views, switching the emulation, and the cursor and mode-word services.
#include "emu_facade.h"
#include "emu_services.h"
#include "screen_engine.h"
#include "term_view.h"

#include "../../view/tests/view_fixture.h"

#include <gtest/gtest.h>

namespace trmvue32 {
namespace {

// Modes run from 0 to 4, so 5 and -1 are the nearest numbers outside the table. Names and type
// lists then come back null, and features as 0.
TEST(ModeTable, NamesTypesAndFeatures) {
    EXPECT_EQ(EmuModeCount(), 5);
    EXPECT_EQ(EmuModeName(5), nullptr);
    EXPECT_EQ(EmuModeName(-1), nullptr);
    EXPECT_STREQ(EmuModeName(4), "PC ANSI");
    EXPECT_STREQ(EmuTermTypes(0), "DEC-VT52,DEC_VT52");
    EXPECT_STREQ(EmuTermTypes(4), "ansi,ansi");
    EXPECT_EQ(EmuTermTypes(9), nullptr);
    EXPECT_EQ(EmuModeFeatures(0, 7), 0);
    // PC ANSI has 2 | 4 = 6, and mask 7 lets all of it through. Mode 3 below has 1 | 2 = 3, which
    // mask 2 cuts down to 2.
    EXPECT_EQ(EmuModeFeatures(4, 7), 6);
    EXPECT_EQ(EmuModeFeatures(2, 7), 3);
    EXPECT_EQ(EmuModeFeatures(3, 2), 2);
    EXPECT_EQ(EmuModeFeatures(7, 7), 0);
}

// Needs a process without an emulator, hence the ASSERT before the calls: a view left over from
// another test would make the rest meaningless. EmuDestroy is among the calls, so destroying
// nothing must also be harmless.
TEST(NoEmulator, EveryCallIsANoOp) {
    ASSERT_EQ(EmuCurrentView(), nullptr);
    EXPECT_EQ(EmuGetCursor(), 0u);
    EXPECT_EQ(EmuHasSelection(), 0);
    EXPECT_EQ(EmuKeyString(1), nullptr);
    EXPECT_EQ(EmuModeWord(), 0);
    EXPECT_EQ(EmuSetMousePointer(), 0);
    EmuSetCursor(5, 5);
    EmuSend(3, "abc");
    EmuReceive(0, 3, reinterpret_cast<const unsigned char*>("abc"), 0);
    EmuSoftReset();
    EmuFlushScroll();
    EmuDestroy();
    EXPECT_EQ(EmuCurrentView(), nullptr);
}

// Makes the profile and main window but no emulator; each test creates the emulation it wants.
class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = testing::default_profile();
        window = testing::make_main_window();
    }
    void TearDown() override {
        // The emulator goes before the window it was created on. Tests that made none, or already
        // destroyed theirs, also pass through here.
        EmuDestroy();
        DestroyWindow(window);
    }
    // Passes on EmuCreate's result, 1 or 0. The profile is a member because creation may write to
    // it and later tests change it and apply it again.
    int create(int emulation) {
        profile.emulation = static_cast<std::int16_t>(emulation);
        return EmuCreate(window, GetModuleHandleA(nullptr), nullptr, SW_SHOWNORMAL, "trmvue32",
                         &profile);
    }
    // Hands the bytes straight to the parser one at a time, without going through EmuReceive. An
    // emulator must exist, as the view is not checked.
    void feed(std::string_view bytes) {
        for (char c : bytes) EmuCurrentView()->parser().Feed(static_cast<unsigned char>(c), 0);
    }
    SessionProfile profile{};
    HWND window = nullptr;
};

// The input-method block lives and dies with the emulator. The mode words checked at the end are
// those of the profile passed in, so creation is expected to write them back there.
TEST_F(FacadeTest, CreatesTheViewOfTheEmulation) {
    ASSERT_EQ(create(2), 1);
    EXPECT_NE(dynamic_cast<VtView*>(EmuCurrentView()), nullptr);
    EXPECT_FALSE(EmuCurrentView()->is_ansi());
    EXPECT_NE(EmuImeBlock(), nullptr);
    EmuDestroy();
    EXPECT_EQ(EmuImeBlock(), nullptr);
    ASSERT_EQ(create(4), 1);
    EXPECT_NE(dynamic_cast<AnsiView*>(EmuCurrentView()), nullptr);
    // PC ANSI runs with the VT220 bit set and 8-bit replies.
    EXPECT_TRUE(profile.mode_word2 & mode2::kVt220);
    EXPECT_FALSE(profile.mode_word3 & mode3::kSevenBitReplies);
}

TEST_F(FacadeTest, EmulationOutsideTheTableMakesNoObject) {
    EXPECT_EQ(create(5), 0);
    EXPECT_EQ(EmuCurrentView(), nullptr);
    EXPECT_EQ(create(-1), 0);
}

// The window must have left its creation rectangle. The sizes are lower bounds, and the height is
// capped at the screen's so the test also holds on a small display.
TEST_F(FacadeTest, FirstShowFitsTheCreationRectangle) {
    ASSERT_EQ(create(2), 1);
    TermView& view = *EmuCurrentView();
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_FALSE(EqualRect(&rect, &kCreationRect));
    // 24 rows and one menu line, unless the screen is smaller.
    const int height = std::min(GetSystemMetrics(SM_CYSCREEN), view.OuterHeight(24, 1));
    EXPECT_GE(rect.bottom - rect.top, height);
    EXPECT_GE(rect.right - rect.left, view.OuterWidth(80));
}

TEST_F(FacadeTest, CursorServices) {
    ASSERT_EQ(create(2), 1);
    feed("\x1b[24;80H");
    // The host counts from 1 and the service from 0: row 24, column 80 becomes row 23 in the high
    // word and column 79 in the low, 23 * 65536 + 79 = 1507407.
    EXPECT_EQ(EmuGetCursor(), 23u * 65536 + 79);
    // Column comes first here, unlike in the host's sequence: column 10, row 5 reads back as 5 *
    // 65536 + 10 = 327690.
    EmuSetCursor(10, 5);
    EXPECT_EQ(EmuGetCursor(), 5u * 65536 + 10);
    // A position off the screen is not stored as it is.
    EmuSetCursor(500, -3);
    EXPECT_LT(EmuGetCursor() & 0xFFFF, 80u);
    EXPECT_LT(EmuGetCursor() >> 16, 24u);
}

// Going from mode 1 to mode 3 must keep the same object, which the pointer comparison shows, and
// with it the text. Only the mode bits change.
TEST_F(FacadeTest, SwitchWithinTheVtFamilyKeepsTheScreen) {
    ASSERT_EQ(create(1), 1);
    TermView* before = EmuCurrentView();
    feed("kept text");
    profile.emulation = 3;
    EmuApplyProfile(&profile);
    EXPECT_EQ(EmuCurrentView(), before);
    EXPECT_EQ(EmuCurrentView()->screen().row_text(0).substr(0, 9), "kept text");
    EXPECT_TRUE(EmuCurrentView()->screen().mode_bit(ModeWord::second, mode2::kVt220));
}

// Crossing between the VT and PC ANSI families replaces the view, so the view is fetched again
// after each EmuApplyProfile. A pointer taken before the switch must not be used.
TEST_F(FacadeTest, SwitchToPcAnsiMakesANewClearedObject) {
    ASSERT_EQ(create(2), 1);
    feed("lost text");
    profile.emulation = 4;
    EmuApplyProfile(&profile);
    ASSERT_NE(dynamic_cast<AnsiView*>(EmuCurrentView()), nullptr);
    EXPECT_EQ(EmuCurrentView()->screen().row_text(0).substr(0, 9), std::string(9, ' '));
    profile.emulation = 0;
    EmuApplyProfile(&profile);
    ASSERT_NE(dynamic_cast<VtView*>(EmuCurrentView()), nullptr);
    EXPECT_TRUE(EmuCurrentView()->screen().mode_bit(ModeWord::first, mode1::kVt52));
}

TEST_F(FacadeTest, ProfileGeometryAndRemoteEcho) {
    ASSERT_EQ(create(2), 1);
    profile.lines = 30;
    profile.columns = 132;
    profile.buffer_lines = 200;
    EmuApplyProfile(&profile);
    // The reference is taken after the profile is applied, and the echo checks below read live
    // state through it.
    const ScreenModel& screen = EmuCurrentView()->screen();
    EXPECT_EQ(screen.rows(), 30);
    EXPECT_EQ(screen.columns(), 132);
    EXPECT_EQ(screen.total_lines(), 200);
    // The bit has the opposite sense to the argument: remote echo 0 sets 0x200, and 1 clears it.
    EmuSetRemoteEcho(0);
    EXPECT_TRUE(screen.echo_flags() & 0x200);
    EmuSetRemoteEcho(1);
    EXPECT_FALSE(screen.echo_flags() & 0x200);
}

TEST_F(FacadeTest, EndPrintModesClearsControllerFirst) {
    ASSERT_EQ(create(2), 1);
    ScreenModel& screen = EmuCurrentView()->screen();
    // Both mode bits are set directly, without a host sequence, so no print job has been started.
    screen.change_mode_bits(ModeWord::second, mode2::kPrinterController | 0x0200, true);
    // The print capture's stop ends them through the wired media copy.
    ASSERT_NE(EmuWiredServices().media(), nullptr);
    // One call ends one mode: the first clears the controller and leaves 0x0200 set, and it takes
    // the second call to clear that.
    EmuWiredServices().media()->EndPrintModes();
    EXPECT_FALSE(screen.mode_bit(ModeWord::second, mode2::kPrinterController));
    EXPECT_TRUE(screen.mode_bit(ModeWord::second, 0x0200));
    EmuWiredServices().media()->EndPrintModes();
    EXPECT_FALSE(screen.mode_bit(ModeWord::second, 0x0200));
}

} // namespace
} // namespace trmvue32
