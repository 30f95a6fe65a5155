// The transport switch loaded as the terminal loads it: its service table from the settings,
// handle checks and forwarding to the telnet service.
#include "kvtut32_library.h"
#include "trmlnk.h"

#include <cstring>
#include <string>

namespace {

struct Switch {
    HMODULE module = nullptr;
    template <typename T> T at(int ordinal) const {
        return reinterpret_cast<T>(
            reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCE(ordinal))));
    }
};

class SwitchTest : public Kvtut32Test {
  protected:
    void load() {
        ASSERT_TRUE(kv.load());
        sw.module = LoadLibrary("TRMLNK32.DLL");
        ASSERT_NE(sw.module, nullptr);
    }
    void TearDown() override {
        if (sw.module) FreeLibrary(sw.module);
        Kvtut32Test::TearDown();
    }
    std::vector<TermServiceInfo> services() {
        auto* list = sw.at<decltype(&TermListServices)>(3)();
        std::vector<TermServiceInfo> rows;
        if (!list) return rows;
        const size_t n = GlobalSize(GlobalHandle(list)) / sizeof(TermServiceInfo);
        rows.assign(list, list + n);
        GlobalFree(GlobalHandle(list));
        return rows;
    }
    Switch sw;
};

TEST_F(SwitchTest, WithoutSettingsTheTelnetServiceIsTheOnlyOne) {
    load();
    std::vector<TermServiceInfo> rows = services();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].name, "tnprot");
    EXPECT_STREQ(rows[0].description, "telnet");
    auto id = sw.at<decltype(&TermGetServiceID)>(11);
    EXPECT_EQ(id("tnprot"), 0x100);
    EXPECT_EQ(id("TNPROT"), 0x100);
    EXPECT_EQ(id("modem"), -3);
}

TEST_F(SwitchTest, ServiceLinesGiveNamesDescriptionsAndAGapEndsTheTable) {
    write_local("[Trmlnk]\nService1=tnprot Telnet over TCP\nService2=c:\\net\\modem\n"
                "Service4=ignored after the gap\n");
    load();
    std::vector<TermServiceInfo> rows = services();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name, "tnprot");
    EXPECT_STREQ(rows[0].description, "Telnet over TCP");
    EXPECT_STREQ(rows[1].name, "modem");
    EXPECT_STREQ(rows[1].description, ""); // its library cannot be loaded for message 100
    EXPECT_EQ(sw.at<decltype(&TermGetServiceID)>(11)("Modem"), 0x200);
}

TEST_F(SwitchTest, HandlesAndPointersAreCheckedBeforeAnyService) {
    load();
    auto message = sw.at<decltype(&TermGetMessage)>(2);
    char text[81];
    EXPECT_EQ(message(0, 2, sizeof text, text), 0);
    EXPECT_STREQ(text, "Invalid Service Number");
    EXPECT_EQ(message(0, 2, 5, text), int(std::strlen("Invalid Service Number")));
    EXPECT_EQ(message(-3, 113, sizeof text, text), -2); // an error code has index 255
    EXPECT_EQ(message(0x100, 113, sizeof text, text), 0);
    EXPECT_STREQ(text, "Connection refused by host");
    EXPECT_EQ(message(0x100, 100, 0, nullptr), -9);
    EXPECT_EQ(sw.at<decltype(&TermRead)>(10)(0x201, sizeof text, text), -2);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(0x101), -4); // not loaded
    EXPECT_EQ(sw.at<decltype(&TermGetSession)>(5)(0x100, nullptr, nullptr), -9);
}

TEST_F(SwitchTest, SessionThroughTheSwitchAndTheCommandList) {
    load();
    TelnetControls controls{};
    TermControls* block = &controls.header;
    TermHandle session = sw.at<decltype(&TermGetSession)>(5)(0x100, &block, nullptr);
    ASSERT_EQ(session & 0xff00, 0x100);
    EXPECT_EQ(controls.header.size, 52);
    LPSTR commands = sw.at<decltype(&TermListCommands)>(16)(session);
    ASSERT_NE(commands, nullptr);
    EXPECT_STREQ(commands, "0000000,01&Are You There,02&Break,03&Flush,04&Interrupt Process,"
                           "05&Erase Character,06Erase &Line,07&Send Line");
    GlobalFree(GlobalHandle(commands));
    EXPECT_EQ(sw.at<decltype(&TermRead)>(10)(session, 4, controls.header.service_name), -115);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(session), 0);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(session), -4); // unloaded with its last session
}

} // namespace
