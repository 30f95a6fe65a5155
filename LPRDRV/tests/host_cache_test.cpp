// The connection layer's host cache: four hosts, the most recently used first, names compared
// exactly, a dotted address that has no name still resolved.
#include "lpr_link.h"

#include <gtest/gtest.h>

using namespace kvt::lpr;

namespace {

TEST(HostCache, KeepsTheFourMostRecentlyUsedHosts) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    init_link_layer(nullptr, LinkForm::print_provider);
    int code = 0;
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"})
        ASSERT_NE(GetIPAddress(host, &code), nullptr) << host;
    using names = std::vector<std::string>;
    EXPECT_EQ(cached_host_names(), (names{"127.0.0.4", "127.0.0.3", "127.0.0.2", "127.0.0.1"}));

    const LinkNode* again = GetIPAddress("127.0.0.1", &code); // a hit moves it to the front
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->addresses, std::vector<uint32_t>{uint32_t(htonl(0x7F000001))});
    ASSERT_NE(GetIPAddress("127.0.0.5", &code), nullptr); // the least recently used goes
    EXPECT_EQ(cached_host_names(), (names{"127.0.0.5", "127.0.0.1", "127.0.0.4", "127.0.0.3"}));

    // The resolver ignores case; the cache does not.
    ASSERT_NE(GetIPAddress("localhost", &code), nullptr);
    ASSERT_NE(GetIPAddress("LOCALHOST", &code), nullptr);
    EXPECT_EQ(cached_host_names()[0], "LOCALHOST");
    EXPECT_EQ(cached_host_names()[1], "localhost");

    DeleteAllNodes();
    EXPECT_TRUE(cached_host_names().empty());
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
