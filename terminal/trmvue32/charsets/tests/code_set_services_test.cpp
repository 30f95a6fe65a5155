// The code-set services: the fall-backs when the library is missing or cannot make its contexts,
// and a library that loads, with its contexts aimed at the Windows and the remote code sets.
#include "code_set_services.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace trmvue32 {
namespace {

// Takes a CodeSetLibrary through its states: no library, a loaded one, one unloaded again and one
// that cannot make contexts. Wherever no library is in use, expect_fallbacks demands the same
// state, so a failed load and an unload must leave identical results. The fixture aims the loader
// at a small library with fixed conversions, which gives exact answers to compare.
void expect_fallbacks(const CodeSetLibrary& library) {
    EXPECT_FALSE(library.loaded());
    EXPECT_EQ(library.code_set_count(), 0);
    EXPECT_EQ(library.current_record().record_size, 28);
    EXPECT_STREQ(library.current_record().name, "");
    EXPECT_FALSE(library.double_byte());
    const CodeSetServices& s = library.services();
    EXPECT_EQ(s.CCSSGetNumberOfCodeSets(), 0);
    EXPECT_EQ(s.CCSSCreateContext(1), nullptr);
    // Compared by address: even number 7, with a count of 0, must give the library's own record.
    EXPECT_EQ(s.CCSSGetCodeSetTable(7), &library.current_record());
    // Filled beforehand so that a write by the fall-back would show.
    char out[8] = "keep";
    EXPECT_EQ(s.CCSSConvertStr(library.outgoing(), "abc", out), 3);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(s.CCSSHowManyTimesInWorstCase(library.outgoing()), 1);
    EXPECT_EQ(s.CCSSIsBinary(nullptr, "", 0), 1);
    EXPECT_EQ(s.CCSSGetNameOfCodeSet(0), nullptr);
}

TEST(CodeSetServices, MissingLibraryInstallsTheFallbacks) {
    CodeSetLibrary library;
    EXPECT_EQ(library.LoadCodeSetServices(), 0);
    expect_fallbacks(library);
    const CodeSetOutput out = library.convert_host_byte('a');
    EXPECT_EQ(out.result, CodeSetResult::Unchanged);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(library.UnloadCodeSetServices(), 1);
}

class StandInLibrary : public ::testing::Test {
  protected:
    void SetUp() override { setenv("KVT_LIBPATH", STAND_IN_DADU32_DIR, 1); }
    // Runs after a failed assertion too, so the variable cannot spoil the next test.
    void TearDown() override { unsetenv("STAND_IN_NO_CONTEXT"); }
};

TEST_F(StandInLibrary, LoadedLibraryConvertsAndFollowsTheRemoteCodeSet) {
    CodeSetLibrary library;
    ASSERT_EQ(library.LoadCodeSetServices(), 1);
    EXPECT_TRUE(library.loaded());
    EXPECT_EQ(library.code_set_count(), 2);
    EXPECT_STREQ(library.current_record().name, "Windows");

    HMODULE module = LoadLibraryA("DADU32.DLL");
    ASSERT_NE(module, nullptr);
    using CodeSetsOf = int (*)(CodeSetContext*);
    auto code_sets = reinterpret_cast<CodeSetsOf>(
        reinterpret_cast<void*>(GetProcAddress(module, "StandInCodeSets")));
    ASSERT_NE(code_sets, nullptr);
    // Read as source x 16 + target: 2 means from 0 to 2, and 32 is the way back.
    EXPECT_EQ(code_sets(library.outgoing()), 0 * 16 + 2); // Windows -> the PC side
    EXPECT_EQ(code_sets(library.incoming()), 2 * 16 + 0);

    library.SelectRemoteCodeSet(1);
    EXPECT_EQ(code_sets(library.outgoing()), 0 * 16 + 1);
    EXPECT_EQ(code_sets(library.incoming()), 1 * 16 + 0);
    EXPECT_TRUE(library.double_byte());
    // code_sets points into this module, so its last call comes before the release.
    FreeLibrary(module);

    // One byte for each branch of the test library's conversion, which returns 0, 1, 4 and 3 in
    // this order.
    EXPECT_EQ(library.convert_host_byte(0x81).result, CodeSetResult::Absorbed);
    CodeSetOutput direct = library.convert_host_byte(0x82);
    EXPECT_EQ(direct.result, CodeSetResult::PrintDirect);
    EXPECT_EQ(std::string(direct.bytes.begin(), direct.bytes.end()), "XY");
    CodeSetOutput again = library.convert_host_byte('q');
    EXPECT_EQ(again.result, CodeSetResult::Reparse);
    EXPECT_EQ(std::string(again.bytes.begin(), again.bytes.end()), "Q");
    EXPECT_EQ(library.convert_host_byte('#').result, CodeSetResult::Unchanged);

    EXPECT_EQ(library.UnloadCodeSetServices(), 1);
    // The record in use came from the library, so an empty one must replace it.
    expect_fallbacks(library);
}

TEST_F(StandInLibrary, LibraryWithoutContextsFallsBack) {
    // Set before the load, which then finds the library but gets null for a context.
    setenv("STAND_IN_NO_CONTEXT", "1", 1);
    CodeSetLibrary library;
    EXPECT_EQ(library.LoadCodeSetServices(), 0);
    expect_fallbacks(library);
}

} // namespace
} // namespace trmvue32
