// Data and string handles of one instance: ownership, growth, reads at offsets, and names
// that compare without regard to case.
#include "win/dde.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Exercises string and data handles within a single client-only instance, with no partner process.
// The callback exists because initialising demands one; the tests look at return values alone.
// Failures are checked in pairs: the call's result, then the instance's last error, which reading
// resets, so it has to be read straight after the call it belongs to.
HDDEDATA CALLBACK quiet_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

class DdeHandles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(DdeInitializeA(&instance, quiet_callback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    void TearDown() override { DdeUninitialize(instance); }
    DWORD instance = 0;
};

TEST_F(DdeHandles, StringHandlesAreCaseInsensitiveAndCounted) {
    HSZ lower = DdeCreateStringHandleA(instance, "hostdata", CP_WINANSI);
    HSZ mixed = DdeCreateStringHandleA(instance, "HostData", CP_WINANSI);
    ASSERT_NE(lower, nullptr);
    // Equal handles are what lets callbacks compare names by handle.
    EXPECT_EQ(lower, mixed);
    char name[32];
    EXPECT_EQ(DdeQueryStringA(instance, mixed, name, sizeof name, CP_WINANSI), 8u);
    EXPECT_STREQ(name, "hostdata"); // the first spelling names the handle
    // Without a buffer the call gives the length, not counting the NUL.
    EXPECT_EQ(DdeQueryStringA(instance, lower, nullptr, 0, CP_WINANSI), 8u);
    // A buffer of 5 takes four characters and the NUL; the result counts the characters copied,
    // not the full length of 8.
    EXPECT_EQ(DdeQueryStringA(instance, lower, name, 5, CP_WINANSI), 4u);
    EXPECT_STREQ(name, "host");
    // Two creations: the name survives one free, not two.
    EXPECT_TRUE(DdeFreeStringHandle(instance, lower));
    EXPECT_EQ(DdeQueryStringA(instance, lower, name, sizeof name, CP_WINANSI), 8u);
    EXPECT_TRUE(DdeFreeStringHandle(instance, lower));
    EXPECT_EQ(DdeQueryStringA(instance, lower, name, sizeof name, CP_WINANSI), 0u);
    EXPECT_FALSE(DdeFreeStringHandle(instance, lower));
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_INVALIDPARAMETER));
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_NO_ERROR)); // reading clears it
}

TEST_F(DdeHandles, StringHandleErrors) {
    // Code page 437 is refused; the other calls here pass CP_WINANSI.
    EXPECT_EQ(DdeCreateStringHandleA(instance, "x", 437), nullptr);
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_INVALIDPARAMETER));
    // One character more than the 255 a name may have.
    EXPECT_EQ(DdeCreateStringHandleA(instance, std::string(256, 'a').c_str(), CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_INVALIDPARAMETER));
    // An id that belongs to no instance. The error is then read under that same id.
    EXPECT_EQ(DdeCreateStringHandleA(instance + 4, "x", CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(instance + 4), UINT(DMLERR_DLL_NOT_INITIALIZED));
}

TEST_F(DdeHandles, DataHandlesReadAtOffsets) {
    BYTE source[] = "..hello world";
    // Copies 12 bytes from offset 2 of the source: the eleven characters of "hello world" and the
    // NUL.
    HDDEDATA data = DdeCreateDataHandle(instance, source, 12, 2, nullptr, CF_TEXT, 0);
    ASSERT_NE(data, nullptr);
    char text[32] = {};
    EXPECT_EQ(DdeGetData(data, reinterpret_cast<LPBYTE>(text), sizeof text, 0), 12u);
    EXPECT_STREQ(text, "hello world");
    // Three bytes from offset 6, which is where "world" begins. No NUL is added, hence the
    // explicit length in the next check.
    EXPECT_EQ(DdeGetData(data, reinterpret_cast<LPBYTE>(text), 3, 6), 3u);
    EXPECT_EQ(std::string(text, 3), "wor");
    // Offset 13 lies beyond the 12 bytes of data, so nothing is copied and an error is set.
    EXPECT_EQ(DdeGetData(data, reinterpret_cast<LPBYTE>(text), 3, 13), 0u);
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_INVALIDPARAMETER));
    EXPECT_TRUE(DdeFreeDataHandle(data));
    // The first free ended the handle, so a second free and a read both fail.
    EXPECT_FALSE(DdeFreeDataHandle(data));
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 0u);
    // A size no process could hand on is refused, not attempted.
    EXPECT_EQ(DdeCreateDataHandle(instance, nullptr, 0xFFFFFFFF, 0, nullptr, CF_TEXT, 0), nullptr);
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_MEMORY_ERROR));
}

TEST_F(DdeHandles, InitializeRejectsBadArguments) {
    DWORD other = 0;
    EXPECT_EQ(DdeInitializeA(&other, nullptr, 0, 0), UINT(DMLERR_INVALIDPARAMETER));
    EXPECT_EQ(DdeInitializeA(&other, quiet_callback, 0, 1), UINT(DMLERR_INVALIDPARAMETER));
    EXPECT_EQ(DdeInitializeA(nullptr, quiet_callback, 0, 0), UINT(DMLERR_INVALIDPARAMETER));
    // Re-initialising may change filters but not what kind of instance it is.
    DWORD same = instance;
    EXPECT_EQ(DdeInitializeA(&same, quiet_callback, APPCMD_CLIENTONLY | CBF_FAIL_POKES, 0),
              UINT(DMLERR_NO_ERROR));
    EXPECT_EQ(DdeInitializeA(&same, quiet_callback, 0, 0), UINT(DMLERR_DLL_USAGE));
    // A client-only instance cannot offer services.
    HSZ name = DdeCreateStringHandleA(instance, "svc", CP_WINANSI);
    EXPECT_EQ(DdeNameService(instance, name, nullptr, DNS_REGISTER), nullptr);
    EXPECT_EQ(DdeGetLastError(instance), UINT(DMLERR_DLL_USAGE));
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_FALSE(DdeUninitialize(instance));
    // The instance has ended already, so TearDown no longer passes its id.
    instance = 0;
}

} // namespace
