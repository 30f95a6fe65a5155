// Modules: a real library loaded by name, bound by name and by ordinal, with its DllMain's
// attaches and detaches; the search that never looks in the current directory; and the
// program's own module.
#include "module_registry.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

using AttachCount = LONG(WINAPI*)();
using Add = LONG(WINAPI*)(LONG, LONG);
using OwnModule = HMODULE(WINAPI*)();

// FARPROC to the export's own type; through void(*)(), the cast the compiler accepts.
template <typename Function> Function bind(FARPROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// An unset variable reads as "", so a test can compare a counter that was not written yet, as with
// KVTTEST_DETACHES before the first unload, without building a std::string from null.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Takes copies so that both can be lowered in place. The cast to unsigned char matters because
// std::tolower is undefined for a negative char other than EOF.
bool ends_with_ignoring_case(std::string text, std::string tail) {
    for (auto* s : {&text, &tail})
        for (char& c : *s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text.size() >= tail.size() && text.ends_with(tail);
}

TEST(LibraryLoading, BindsByNameAndOrdinalAndSeesAttachAndDetach) {
    HMODULE module = LoadLibraryA("KVTTEST.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    // By Win16 convention a load result below 32 is an error code, so a valid handle has to lie
    // above that range.
    EXPECT_GE(uintptr_t(module), 32u);
    // The counters are read from the environment, which outlives the library, so the detach can
    // still be checked after the unload. Exact values such as "1" need an environment with no
    // counts left by an earlier test.
    EXPECT_EQ(variable("KVTTEST_ATTACHES"), "1");
    EXPECT_EQ(variable("KVTTEST_ATTACH_RESERVED"), "0") << "lpReserved is null for LoadLibrary";

    auto add = bind<Add>(GetProcAddress(module, "KvtTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // MAKEINTRESOURCE puts the ordinal where the name pointer would be; ordinal 2 must give the
    // very address that the name gave.
    EXPECT_EQ(bind<Add>(GetProcAddress(module, MAKEINTRESOURCE(2))), add);
    auto attaches = bind<AttachCount>(GetProcAddress(module, MAKEINTRESOURCE(1)));
    ASSERT_NE(attaches, nullptr);
    EXPECT_EQ(attaches(), 1);
    auto own = bind<OwnModule>(GetProcAddress(module, "KvtTestOwnModule"));
    EXPECT_EQ(own(), module) << "DllMain got the same HMODULE";

    EXPECT_EQ(GetModuleHandleA("KVTTEST"), module);
    // The directory in this path is made up: the lookup goes by the base name, ignoring case and
    // the .dll ending.
    EXPECT_EQ(GetModuleHandleA("c:\\any\\where\\kvttest.dll"), module);
    const KvtModuleRecord* record = kvt::module_record(module);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->module_name, "KVTTEST");
    EXPECT_EQ(record->export_count, 3u);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(variable("KVTTEST_DETACHES"), "1") << "FreeLibrary unloads: the detach ran";
    EXPECT_EQ(variable("KVTTEST_DETACH_RESERVED"), "0");
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("KVTTEST"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // The freed handle must be looked up and refused, not followed as a pointer.
    EXPECT_EQ(GetProcAddress(module, "KvtTestAdd"), nullptr) << "the old handle is stale";
}

TEST(LibraryLoading, CountsLoadsUntilTheLastFree) {
    // Two spellings of one library share a module. The second load only raises its count, so there
    // is one attach, and the detach waits for the second FreeLibrary.
    HMODULE first = LoadLibraryA("kvttest");
    HMODULE second = LoadLibraryA("KVTTEST.DLL");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(variable("KVTTEST_ATTACHES"), "1");
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(variable("KVTTEST_DETACHES"), "") << "still loaded once";
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(variable("KVTTEST_DETACHES"), "1");

    HMODULE again = LoadLibraryA("KVTTEST.DLL");
    ASSERT_NE(again, nullptr);
    // The environment counter runs on to 2 across the reload, while the library's own count below
    // starts again at 1. Only a real unload and reload gives both results.
    EXPECT_EQ(variable("KVTTEST_ATTACHES"), "2");
    auto attaches = bind<AttachCount>(GetProcAddress(again, "KvtTestAttachCount"));
    EXPECT_EQ(attaches(), 1) << "a fresh copy: the old one was really unloaded";
    FreeLibrary(again);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(again));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(LibraryLoading, ReportsWhatItCannotFind) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("NOSUCHLIB.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    HMODULE module = LoadLibraryA("KVTTEST.DLL");
    ASSERT_NE(module, nullptr);
    // Ordinal 99 is past the three exports and ordinal 0 names none of them; the two strings test
    // the lookup by name.
    const LPCSTR names[] = {MAKEINTRESOURCE(99), MAKEINTRESOURCE(0), "NoSuchExport",
                            "GetLastError"};
    for (LPCSTR name : names) {
        SetLastError(0);
        // An ordinal is a small number in a pointer's place, so the failure message must not print
        // it as a string.
        EXPECT_EQ(GetProcAddress(module, name), nullptr)
            << (IS_INTRESOURCE(name) ? "ordinal" : name)
            << ": a dependency's symbol is not this module's export";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    FreeLibrary(module);
}

TEST(LibraryLoading, FailsWhenDllMainRefusesTheAttach) {
    ::setenv("KVTTEST_FAIL_ATTACH", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("KVTTEST.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    // A refused attach is still followed by a detach, and the module must then be gone from the
    // lookup below.
    EXPECT_EQ(variable("KVTTEST_DETACHES"), "1") << "unloaded again, with its detach";
    EXPECT_EQ(GetModuleHandleA("KVTTEST"), nullptr);
}

TEST(LibraryLoading, NeverSearchesTheCurrentDirectory) {
    // This is C:\here as the layer maps drive C:, so one file can be reached through the current
    // directory, a Unix path and a DOS path.
    std::string dir = kvt::testing::root_dir() + "/c/here";
    std::filesystem::create_directories(dir);
    // The copy gets the file name that CWDONLY.DLL would be looked up as; otherwise the failed
    // load below would prove nothing about the current directory.
    std::filesystem::copy_file(
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libkvttest.so",
        dir + "/libcwdonly.so");
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("CWDONLY.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    HMODULE by_path = LoadLibraryA((dir + "/libcwdonly.so").c_str());
    ASSERT_NE(by_path, nullptr) << "a path is loaded as it stands";
    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(by_path, name, sizeof name), 0u);
    // The module was loaded by a Unix path, yet its file name is reported in DOS form.
    EXPECT_TRUE(ends_with_ignoring_case(name, "C:\\here\\libcwdonly.so")) << name;
    FreeLibrary(by_path);

    HMODULE by_dos_path = LoadLibraryA("C:\\HERE\\LIBCWDONLY.SO");
    ASSERT_NE(by_dos_path, nullptr) << "so is a DOS path";
    // Freed before the next load, so that the search through KVT_LIBPATH has to find the file
    // itself and cannot be answered by a module still loaded.
    FreeLibrary(by_dos_path);

    ::setenv("KVT_LIBPATH", dir.c_str(), 1);
    HMODULE from_libpath = LoadLibraryA("CWDONLY.DLL");
    EXPECT_NE(from_libpath, nullptr) << "KVT_LIBPATH is searched";
    FreeLibrary(from_libpath);
}

TEST(ModuleFileName, IsTheDosPathTruncatedAsWin32Does) {
    HMODULE module = LoadLibraryA("KVTTEST.DLL");
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, name, sizeof name);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(name));
    EXPECT_EQ(name[1], ':');
    EXPECT_TRUE(ends_with_ignoring_case(name, "\\libkvttest.so")) << name;

    char small[6];
    SetLastError(0);
    // Six bytes hold five characters and the terminator. The result is the buffer size, 6, and not
    // the 5 characters stored, which is how a caller notices the cut.
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), DWORD(sizeof small));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(name, sizeof small - 1)) << "cut and terminated";
    FreeLibrary(module);
}

TEST(ProgramModule, IsWhatGetModuleHandleOfNullNames) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_GE(uintptr_t(program), 32u);
    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, name, sizeof name), 0u);
    EXPECT_TRUE(ends_with_ignoring_case(name, "\\kernel_module_test")) << name;
    EXPECT_EQ(GetModuleHandleA("kernel_module_test"), program);
}

// Runs in a child because the detach under test happens as a process ends. The log path from
// args[0] is set before the load, so the library can find it by the time it detaches.
KVT_CHILD_MAIN(load_and_exit) {
    ::setenv("KVTTEST_DETACH_LOG", args.at(0).c_str(), 1);
    return LoadLibraryA("KVTTEST.DLL") ? 0 : 1; // exits with the library still loaded
}

TEST(DllMain, SeesTheDetachAtProcessExit) {
    std::string log = kvt::testing::root_dir() + "/detach.log";
    EXPECT_EQ(kvt::testing::run_child("load_and_exit", {log}), 0);
    // A detach by FreeLibrary reported 0 in the first test; here the process ends with the library
    // loaded, so the value is 1.
    EXPECT_EQ(kvt::testing::read_file(log), "detach reserved=1\n")
        << "lpReserved is non-null when the process ends";
}

} // namespace
