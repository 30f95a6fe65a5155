// The connection layer's host cache: a hit is the node cached before, names are compared
// exactly, a dotted address that has no name still resolves; and the error mapping.
#include "lpr_link.h"

#include <gtest/gtest.h>

using namespace kvt::lpr;

namespace {

TEST(HostCache, AHitIsTheCachedNodeAndNamesAreComparedExactly) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    init_link_layer(nullptr, LinkForm::print_provider);
    int code = 0;
    const LinkNode* first = GetIPAddress("127.0.0.1", &code);
    ASSERT_NE(first, nullptr);
    for (const char* host : {"127.0.0.2", "127.0.0.3"})
        ASSERT_NE(GetIPAddress(host, &code), nullptr) << host;
    const LinkNode* again = GetIPAddress("127.0.0.1", &code); // found, not resolved again
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->name, "127.0.0.1");
    EXPECT_EQ(again->addresses, std::vector<uint32_t>{uint32_t(htonl(0x7F000001))});

    // The resolver ignores case; the cache does not: each spelling is a node of its own.
    const LinkNode* lower = GetIPAddress("localhost", &code);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->name, "localhost");
    const LinkNode* upper = GetIPAddress("LOCALHOST", &code);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->name, "LOCALHOST");
    EXPECT_NE(upper, lower);

    DeleteAllNodes();
    EXPECT_NE(GetIPAddress("127.0.0.4", &code), nullptr);
    DeleteAllNodes();
    WSACleanup();
}

TEST(ErrorMapping, GivesTheSystemCodesAndRemembersTheInternalOne) {
    const std::pair<int, DWORD> table[] = {{0, 0},    {257, 8},  {258, 8},     {259, 67},
                                           {263, 67}, {264, 67}, {274, 67},    {260, 59},
                                           {261, 59}, {262, 59}, {275, 59},    {272, 59},
                                           {273, 59}, {265, 68}, {2250, 2250}, {1222, 1222}};
    for (auto [internal, system] : table) {
        EXPECT_EQ(KVTReMapError(internal), system) << internal;
        EXPECT_EQ(last_lpr_error(), internal);
    }
    // A network error while the user's cancel stands is remembered as the cancel.
    set_cancel();
    EXPECT_EQ(KVTReMapError(59), 59u);
    EXPECT_EQ(last_lpr_error(), lpr_cancelled);
    EXPECT_FALSE(cancel_requested());
}

} // namespace
