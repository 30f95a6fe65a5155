// The one binding of the code-set library that every program shares: the fall-backs' answers,
// and a library used only with every entry bound and both contexts made, with nothing left
// behind when it is not used or once it is released.
#include "code_set_binding.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using netutil::CodeSetContext;
using netutil::CodeSetTable;

constexpr CodeSetTable kBuiltIn{sizeof(CodeSetTable), {}, 0};

// The answers are the ones the fall-backs are defined to give: no code sets, the built-in
// table, no context, 3 (nothing converted, nothing written) from each conversion, a growth of
// 1, and 1 from the two text tests.
TEST(CodeSetEntries, FallbacksGiveTheirDefinedAnswersAndWriteNothing) {
    const auto& f = codesets::kFallbackEntries<CodeSetTable, CodeSetContext, kBuiltIn>;
    EXPECT_EQ(f.CCSSGetNumberOfCodeSets(), 0);
    EXPECT_EQ(f.CCSSGetDOSCodeSet(), 0);
    EXPECT_EQ(f.CCSSGetWindowsCodeSet(), 0);
    EXPECT_EQ(f.CCSSGetCodeSetTable(5), &kBuiltIn);
    EXPECT_EQ(f.CCSSCreateContext(1), nullptr);
    EXPECT_EQ(f.CCSSConvert(nullptr, 'a'), 3);
    char out[8] = "keep";
    EXPECT_EQ(f.CCSSConvertStr(nullptr, "abc", out), 3);
    EXPECT_EQ(f.CCSSConvertBlock(nullptr, "abc", out, 3), 3);
    EXPECT_EQ(f.CCSSCreateDOSFilename("abc", out, sizeof out), 3);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(f.CCSSHowManyTimesInWorstCase(nullptr), 1);
    EXPECT_EQ(f.CCSSIsTruncatable(nullptr, "abc", 3), 1);
    EXPECT_EQ(f.CCSSIsBinary(nullptr, "abc", 3), 1);
    EXPECT_EQ(f.CCSSGetNameOfCodeSet(1), nullptr);
}

class StandInCodeSetLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("KVT_LIBPATH", NETUTIL_STAND_IN_DIR, 1);
        // Held for the whole test, so the stand-in's count of live contexts outlasts a release.
        held_ = LoadLibraryA("KXCCSS.DLL");
        ASSERT_NE(held_, nullptr);
        live_contexts_ = reinterpret_cast<int (*)()>(
            reinterpret_cast<void*>(GetProcAddress(held_, "StandInLiveContexts")));
        ASSERT_NE(live_contexts_, nullptr);
    }
    void TearDown() override {
        unsetenv("STAND_IN_CONTEXT_LIMIT");
        if (held_) FreeLibrary(held_);
        unsetenv("KVT_LIBPATH");
    }
    static auto bind(const char* name) {
        return codesets::bind_code_set_library<CodeSetTable, CodeSetContext>(name, 1);
    }
    HMODULE held_ = nullptr;
    int (*live_contexts_)() = nullptr;
};

TEST_F(StandInCodeSetLibrary, BindsEveryEntryAndReleasesBothContexts) {
    auto bound = bind("KXCCSS.DLL");
    ASSERT_TRUE(bound.has_value());
    EXPECT_NE(bound->outgoing, nullptr);
    EXPECT_NE(bound->incoming, nullptr);
    EXPECT_NE(bound->outgoing, bound->incoming);
    EXPECT_EQ(live_contexts_(), 2);
    EXPECT_EQ(bound->entries.CCSSGetNumberOfCodeSets(), 3);
    EXPECT_STREQ(bound->entries.CCSSGetNameOfCodeSet(2), "Host Capitals");
    codesets::release_code_set_library(*bound);
    EXPECT_EQ(live_contexts_(), 0);
}

TEST_F(StandInCodeSetLibrary, LibraryThatMakesOnlyOneContextIsNotUsed) {
    setenv("STAND_IN_CONTEXT_LIMIT", "1", 1);
    EXPECT_FALSE(bind("KXCCSS.DLL").has_value());
    EXPECT_EQ(live_contexts_(), 0); // the first context was destroyed again
}

TEST_F(StandInCodeSetLibrary, LibraryWithoutEveryEntryOrMissingIsNotUsed) {
    EXPECT_FALSE(bind("PARTCCSS.DLL").has_value());
    EXPECT_FALSE(bind("NOCCSS.DLL").has_value());
    EXPECT_EQ(live_contexts_(), 0);
}

} // namespace
