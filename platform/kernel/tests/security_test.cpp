// The process token: its user and groups as SIDs in the caller's buffer, the answer to a buffer
// that is too small, and the SID accessors.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// SIDs taken from this process's token are turned into text and compared with what its POSIX ids
// predict. The text uses the last of the authority's six bytes, which is enough for values up to
// 255 such as 5 and 22, followed by the subauthorities in order. One test asks for the size,
// fetches the groups and the user, then closes the token and sees it refused; the other passes an
// event where a process or a token is needed.
std::string sid_text(PSID sid) {
    std::string text = "S-1-" + std::to_string(GetSidIdentifierAuthority(sid)->Value[5]);
    for (UCHAR i = 0; i < *GetSidSubAuthorityCount(sid); ++i)
        text += "-" + std::to_string(*GetSidSubAuthority(sid, i));
    return text;
}

TEST(Token, UserAndGroupsOfThisProcess) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));

    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, sizeof(TOKEN_GROUPS));
    // Elements of 64 bits keep the pointers inside TOKEN_GROUPS aligned, and the division rounds
    // up: 100 bytes needed give 13 elements, or 104 bytes.
    std::vector<uint64_t> buffer((needed + 7) / 8);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    std::vector<std::string> sids;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        PSID sid = groups->Groups[i].Sid;
        ASSERT_TRUE(IsValidSid(sid));
        // Every SID lies inside the caller's buffer.
        EXPECT_GE(static_cast<BYTE*>(sid), reinterpret_cast<BYTE*>(buffer.data()));
        // A group entry holds a pointer to its SID, so the end of the SID is checked as well as
        // its start.
        EXPECT_LE(static_cast<BYTE*>(sid) + GetLengthSid(sid),
                  reinterpret_cast<BYTE*>(buffer.data()) + needed);
        sids.push_back(sid_text(sid));
    }
    auto has = [&](const std::string& s) {
        return std::find(sids.begin(), sids.end(), s) != sids.end();
    };
    // Everyone and the built-in Users group are expected for any account; the Unix group id is the
    // last part of its SID, so group 1000 gives S-1-22-2-1000.
    EXPECT_TRUE(has("S-1-1-0"));
    EXPECT_TRUE(has("S-1-5-32-545"));
    EXPECT_TRUE(has("S-1-22-2-" + std::to_string(::getegid())));
    if (::geteuid() == 0) {
        EXPECT_TRUE(has("S-1-5-32-544")) << "root is an administrator";
    }

    std::vector<uint64_t> user_buffer(16);
    DWORD length = 0;
    // The 128 is the size of the 16 elements of 8 bytes.
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user_buffer.data(), 128, &length));
    auto* user = reinterpret_cast<TOKEN_USER*>(user_buffer.data());
    EXPECT_EQ(sid_text(user->User.Sid), "S-1-22-1-" + std::to_string(::geteuid()));
    EXPECT_TRUE(CloseHandle(token));
    // The arguments are those that succeeded above, so the closed handle is what makes this fail.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Token, AnotherProcessOrANonTokenIsRefused) {
    HANDLE token = nullptr;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(OpenProcessToken(event, TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(event, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(event);
}

} // namespace
