// The multiple-provider router: a provider named in the registry, bound and driven through
// every WNet call, its codes and error texts passed back, and its authentication dialog.
#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/mpr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Creates the key or opens an existing one. A failed assertion leaves only this helper, not the
// test that called it.
void set_value(const char* path, const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

class NetworkRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first provider in the order points to a DLL that does not exist, so the tests also
        // show that the router gets past it to the second. The blank after the comma must not
        // become part of the name.
        set_value("System\\CurrentControlSet\\Control\\NetworkProvider\\Order", "ProviderOrder",
                  "Missing, TestNet");
        set_value("System\\CurrentControlSet\\Services\\Missing\\NetworkProvider", "ProviderPath",
                  "NOSUCHNP.DLL");
        set_value("System\\CurrentControlSet\\Services\\TestNet\\NetworkProvider", "ProviderPath",
                  "KVTNPTEST.DLL");
        // Differs from the registry key's name, so the tests can tell which of the two is
        // reported.
        set_value("System\\CurrentControlSet\\Services\\TestNet\\NetworkProvider", "Name",
                  "Test Network");
    }
};

// An order that names nobody; a registry without one has the suite's own provider.
TEST(NetworkRouterWithoutProviders, AnswersNoNetwork) {
    set_value("System\\CurrentControlSet\\Control\\NetworkProvider\\Order", "ProviderOrder", "");
    EXPECT_EQ(WNetAddConnectionA("\\\\testhost\\q", nullptr, "LPT1"), DWORD(ERROR_NO_NETWORK));
    // The code is both returned and left as the last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_NETWORK));
    char remote[64];
    DWORD size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT1", remote, &size), DWORD(ERROR_NO_NETWORK));
}

TEST_F(NetworkRouterTest, ConnectsLooksUpAndCancels) {
    // Connected in lower case and looked up in upper case: device names match without regard to
    // case.
    EXPECT_EQ(WNetAddConnectionA("\\\\testhost\\raw", nullptr, "lpt2"), DWORD(WN_SUCCESS));
    char remote[64] = {};
    DWORD size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT2", remote, &size), DWORD(WN_SUCCESS));
    EXPECT_STREQ(remote, "\\\\testhost\\raw");

    size = 5; // too small: the size needed comes back
    EXPECT_EQ(WNetGetConnectionA("LPT2", remote, &size), DWORD(ERROR_MORE_DATA));
    // The remote name has 14 characters, and the NUL makes 15.
    EXPECT_EQ(size, 15u);

    EXPECT_EQ(WNetAddConnectionA("\\\\testhost\\other", nullptr, "LPT2"),
              DWORD(ERROR_ALREADY_ASSIGNED));
    DWORD code = 0;
    char text[64], provider[64];
    // The refused connection left its code and the provider's own text behind. The call that
    // fetches them returns success itself, so the code comes through its first argument.
    EXPECT_EQ(WNetGetLastErrorA(&code, text, sizeof(text), provider, sizeof(provider)),
              DWORD(WN_SUCCESS));
    EXPECT_EQ(code, DWORD(ERROR_ALREADY_ASSIGNED));
    EXPECT_STREQ(text, "Already connected");
    EXPECT_STREQ(provider, "Test Network");
    // A code the provider has no text for is said in the words of the failure it remembers.
    EXPECT_EQ(WNetAddConnectionA("\\\\testhost\\gone", nullptr, "LPT3"), DWORD(ERROR_BAD_NET_NAME));
    EXPECT_EQ(WNetGetLastErrorA(&code, text, sizeof(text), provider, sizeof(provider)),
              DWORD(WN_SUCCESS));
    EXPECT_EQ(code, DWORD(ERROR_BAD_NET_NAME));
    // Just the host part of the remote name appears in the text, without the share.
    EXPECT_STREQ(text, "Unable to connect to host : testhost");

    EXPECT_EQ(WNetCancelConnectionA("LPT2", FALSE), DWORD(WN_SUCCESS));
    // The size still holds 15 from the failed lookup; with the full size back, the error can only
    // be about the connection.
    size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT2", remote, &size), DWORD(ERROR_NOT_CONNECTED));
    // The second form of the call agrees that the device is free once it has been cancelled.
    EXPECT_EQ(WNetCancelConnection2A("LPT2", 0, FALSE), DWORD(ERROR_NOT_CONNECTED));
}

TEST_F(NetworkRouterTest, BadRequestsGetTheirCodes) {
    // One name has a host the provider does not serve, the other is empty; both get the same code.
    struct Case {
        const char* remote;
        const char* local;
        DWORD code;
    } cases[] = {
        {"\\\\elsewhere\\q", "LPT1", ERROR_BAD_NET_NAME},
        {"", "LPT1", ERROR_BAD_NET_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(WNetAddConnectionA(c.remote, nullptr, c.local), c.code);
        EXPECT_EQ(GetLastError(), c.code);
    }
    EXPECT_EQ(WNetAddConnection2A(nullptr, nullptr, nullptr, 0), DWORD(ERROR_INVALID_ADDRESS));
    // The host is one the provider accepts, so the failure comes from the provider name alone.
    NETRESOURCEA other{};
    other.lpRemoteName = const_cast<LPSTR>("\\\\testhost\\q");
    other.lpProvider = const_cast<LPSTR>("No Such Network");
    EXPECT_EQ(WNetAddConnection2A(&other, nullptr, nullptr, 0), DWORD(ERROR_BAD_PROVIDER));
    DWORD size = 4;
    // Null pointers are reported as a bad address, not as a buffer that is too small.
    EXPECT_EQ(WNetGetConnectionA(nullptr, nullptr, &size), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(WNetCloseEnum(nullptr), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(NetworkRouterTest, EnumeratesTheConnections) {
    ASSERT_EQ(WNetAddConnectionA("\\\\testhost\\a", nullptr, "LPT1"), DWORD(WN_SUCCESS));
    ASSERT_EQ(WNetAddConnectionA("\\\\testhost\\b", nullptr, "LPT3"), DWORD(WN_SUCCESS));
    HANDLE enumeration = nullptr;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_ANY, 0, nullptr, &enumeration),
              DWORD(WN_SUCCESS));
    // Records are read in place through a NETRESOURCEA pointer, so the bytes need its alignment.
    alignas(NETRESOURCEA) char buffer[256];
    std::string seen;
    for (;;) {
        // Both values are inputs and outputs, so they are set again in each round. A count of 1
        // asks for a single record, which then lies at the start of the buffer.
        DWORD count = 1, size = sizeof(buffer);
        DWORD code = WNetEnumResourceA(enumeration, &count, buffer, &size);
        if (code == ERROR_NO_MORE_ITEMS) break;
        // Any other code leaves the test, so the loop cannot spin on an error.
        ASSERT_EQ(code, DWORD(WN_SUCCESS));
        auto* record = reinterpret_cast<NETRESOURCEA*>(buffer);
        seen += std::string(record->lpLocalName) + "=" + record->lpRemoteName + ";";
    }
    // Each connection is seen once, LPT1 before LPT3.
    EXPECT_EQ(seen, "LPT1=\\\\testhost\\a;LPT3=\\\\testhost\\b;");
    DWORD count = 1, size = 4; // too small for a record
    EXPECT_EQ(WNetCloseEnum(enumeration), DWORD(WN_SUCCESS));
    // The closed handle is reported ahead of the size, which would also be too small.
    EXPECT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size), DWORD(ERROR_INVALID_HANDLE));
    // The scope 7 is none of the RESOURCE_ values, so no enumeration is opened.
    EXPECT_EQ(WNetOpenEnumA(7, RESOURCETYPE_ANY, 0, nullptr, &enumeration),
              DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(NetworkRouterTest, TheAuthenticationDialogAnswersTheProvider) {
    // The answer is set up before the connection is asked for, because that call does not return
    // until the dialog has been answered. Field 1001 shows the remote name; the user name and the
    // password go into 1002 and 1003.
    kvt::testing::answer_dialog("Enter Network Password", [](kvt::testing::DialogAnswer& d) {
        EXPECT_EQ(d.text(1001), "\\\\testhost\\secure");
        d.set_text(1002, "alice");
        d.set_text(1003, "s3cret");
        d.press(IDOK);
    });
    ASSERT_EQ(WNetAddConnectionA("\\\\testhost\\secure", nullptr, "LPT1"), DWORD(WN_SUCCESS));
    char remote[64] = {};
    DWORD size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT1", remote, &size), DWORD(WN_SUCCESS));
    // The test provider puts the credentials it received into the remote name, which proves that
    // what was typed reached it.
    EXPECT_STREQ(remote, "\\\\testhost\\secure as alice/s3cret");

    kvt::testing::answer_with_button("Enter Network Password", IDCANCEL);
    // Another device is used because LPT1 is now taken. Cancelling the dialog comes back as its
    // own code, and the lookup below shows that no connection was left behind.
    EXPECT_EQ(WNetAddConnectionA("\\\\testhost\\secure", nullptr, "LPT3"), DWORD(ERROR_CANCELLED));
    size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT3", remote, &size), DWORD(ERROR_NOT_CONNECTED));
}

} // namespace
