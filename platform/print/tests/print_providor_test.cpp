// The print-provider router: installing a provider, offering it names, and every spooler call
// on a printer it owns reaching its table with its results and codes passed back.
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Matches fail_code in test_print_providor.cpp, which the provider sets on its failing handle.
// Change both together, or every failing call in drive_every_call compares against the wrong code.
constexpr DWORD fail_code = 0x2F00;

// Level 1 takes a PROVIDOR_INFO_1A; its middle field, the environment, stays null. Nothing runs
// after AddPrintProvidorA, so callers can check GetLastError straight after a refusal.
BOOL install(const char* name, const char* library) {
    PROVIDOR_INFO_1A info{const_cast<LPSTR>(name), nullptr, const_cast<LPSTR>(library)};
    return AddPrintProvidorA(nullptr, 1, reinterpret_cast<LPBYTE>(&info));
}

// Loading a library that is already in the process gives the same module, so this reads the very
// log the router's calls wrote. The text is copied into a std::string before FreeLibrary because
// the returned pointer leads into the module's own data. The provider never clears its log, so
// tests search it with find and don't compare the whole text.
std::string provider_log() {
    HMODULE module = LoadLibraryA("KVTPPTEST.DLL");
    auto get = reinterpret_cast<const char*(WINAPI*)()>(GetProcAddress(module, "TestProvidorLog"));
    std::string out = get ? get() : "";
    FreeLibrary(module);
    return out;
}

// Each test installs the same name and library again, so a repeated identical install has to
// succeed for the tests to share one registry.
class PrintProvidorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(install("Test Providor", "KVTPPTEST.DLL")); }
};

// This uses TEST and not the fixture, so no provider is installed first. The first request has
// both a wrong level and no library, and the level is the error expected back.
TEST(PrintProvidorInstall, BadRequestsAreRefusedAndNothingIsKept) {
    PROVIDOR_INFO_1A no_library{const_cast<LPSTR>("X"), nullptr, nullptr};
    EXPECT_FALSE(AddPrintProvidorA(nullptr, 2, reinterpret_cast<LPBYTE>(&no_library)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(AddPrintProvidorA(nullptr, 1, reinterpret_cast<LPBYTE>(&no_library)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(install("Missing", "NOSUCHPROVIDOR.DLL"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // The failed load must leave no key behind: the name may be kept only once the library has
    // been loaded.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Missing", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
}

TEST_F(PrintProvidorTest, IsKeptInTheRegistryAndInitialisedWithItsPath) {
    EXPECT_TRUE(install("Test Providor", "KVTPPTEST.DLL")); // again: still fine
    EXPECT_FALSE(install("Test Providor", "OTHER.DLL"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Test Providor",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    char value[64] = {};
    DWORD size = sizeof(value), type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, LPBYTE(value), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_STREQ(value, "KVTPPTEST.DLL");
    // The provider logs the path it was handed at initialisation. The closing semicolon in the
    // search pins the end of that path, so a longer one would not match.
    EXPECT_NE(provider_log().find(
                  "Init SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Test Providor;"),
              std::string::npos);
}

TEST_F(PrintProvidorTest, NamesNoProviderTakesKeepTheirCodes) {
    // The provider declines "NOBODY" without setting a code, which leaves the router to report an
    // invalid name. For "TESTQ-DENIED" it sets ERROR_ACCESS_DENIED, and that code has to survive
    // the router.
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("NOBODY"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("TESTQ-DENIED"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(printer, nullptr);
}

// Every routed call, driven once on a printer that works and once on one that fails.
void drive_every_call(HANDLE printer, bool works) {
    // The printer call is evaluated as the argument, so it has already run when the body starts.
    // SCOPED_TRACE adds the call's name to a failure, as all the calls share these two checks.
    auto expect = [&](BOOL result, const char* call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(result != 0, works);
        if (!works) {
            EXPECT_EQ(GetLastError(), fail_code);
        }
    };
    char doc_name[] = "report";
    DOC_INFO_1A doc{doc_name, nullptr, nullptr};
    // StartDocPrinterA returns a job number and not a BOOL, so it is checked apart from the
    // others: 42 is the provider's fixed number, 0 its failure.
    DWORD job = StartDocPrinterA(printer, 1, LPBYTE(&doc));
    EXPECT_EQ(job, works ? 42u : 0u);
    expect(StartPagePrinter(printer), "StartPagePrinter");
    char bytes[] = "abc";
    DWORD written = 0;
    expect(WritePrinter(printer, bytes, 3, &written), "WritePrinter");
    // The provider stores the count before it decides on success, so 3 is expected on the failing
    // printer too: output values must pass through with an error.
    EXPECT_EQ(written, 3u);
    expect(EndPagePrinter(printer), "EndPagePrinter");
    DWORD read = 9;
    expect(ReadPrinter(printer, bytes, 3, &read), "ReadPrinter");
    expect(AbortPrinter(printer), "AbortPrinter");
    expect(EndDocPrinter(printer), "EndDocPrinter");
    BYTE buffer[256];
    DWORD needed = 0, returned = 5;
    expect(GetPrinterA(printer, 2, buffer, sizeof(buffer), &needed), "GetPrinter");
    EXPECT_EQ(needed, 84u);
    expect(EnumJobsA(printer, 0, 10, 1, buffer, sizeof(buffer), &needed, &returned), "EnumJobs");
    expect(GetJobA(printer, 7, 1, buffer, sizeof(buffer), &needed), "GetJob");
    expect(SetJobA(printer, 7, 0, nullptr, JOB_CONTROL_CANCEL), "SetJob");
    // Closing comes last because it ends the handle whether or not the provider reports success.
    // Both callers go on to check that the handle is dead.
    expect(ClosePrinter(printer), "ClosePrinter");
}

TEST_F(PrintProvidorTest, EveryCallReachesTheProvidorsTable) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("TESTQ1"), &printer, nullptr));
    drive_every_call(printer, true);
    // One unbroken string checks order as well as presence. The provider logs a call's details
    // ahead of its name, hence "abc WritePrinter;". Reordering drive_every_call means reordering
    // this text.
    EXPECT_NE(provider_log().find("Open TESTQ1;doc report StartDocPrinter;StartPagePrinter;abc "
                                  "WritePrinter;EndPagePrinter;ReadPrinter;AbortPrinter;"
                                  "EndDocPrinter;GetPrinter;EnumJobs;GetJob;job 7 command 3 "
                                  "SetJob;ClosePrinter;"),
              std::string::npos)
        << provider_log();
    // The handle is gone: the router answers, the provider is not asked again.
    EXPECT_FALSE(StartPagePrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(PrintProvidorTest, TheProvidorsCodesComeBack) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("TESTQ-FAIL"), &printer, nullptr));
    drive_every_call(printer, false);
    // The provider failed the first close, yet the second gets ERROR_INVALID_HANDLE and not
    // fail_code, so the router dropped the handle in spite of that failure.
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(PrintProvidorTest, EnumerationByNameGoesToTheProvidor) {
    DWORD needed = 1, returned = 0;
    BYTE buffer[16];
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_NAME, const_cast<LPSTR>("TESTQ"), 1, buffer,
                              sizeof(buffer), &needed, &returned));
    // The provider writes no records and simply claims 7, a count that can only have come from its
    // table.
    EXPECT_EQ(returned, 7u);
}

} // namespace
