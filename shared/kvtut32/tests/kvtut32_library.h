// Test support: loads KVTUT32 as programs do and binds every export by its ordinal. A test writes
// its settings files first, because the library reads the global file when it attaches.
#pragma once

#include "kvtut32.h"

#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Every export with its ordinal.
#define KVTUT32_EXPORTS(X)                                                                         \
    X(WEP, 1)                                                                                      \
    X(Qsort1KVT, 2)                                                                                \
    X(Qsort2KVT, 3)                                                                                \
    X(bCopyKVT, 4)                                                                                 \
    X(LskipspaceKVT, 5)                                                                            \
    X(OpenScriptKVT, 6)                                                                            \
    X(LstrrchrKVT, 7)                                                                              \
    X(ShellSort1KVT, 8)                                                                            \
    X(CenterPopupKVT, 9)                                                                           \
    X(ShellSort2KVT, 10)                                                                           \
    X(WriteProfileStringKVT, 11)                                                                   \
    X(WriteAppWindowSizeKVT, 12)                                                                   \
    X(GetGlobalMemoryKVT, 13)                                                                      \
    X(AboutDP, 14)                                                                                 \
    X(GetGlobalPathKVT, 15)                                                                        \
    X(FileCloseKVT, 16)                                                                            \
    X(GetResourcesKVT, 17)                                                                         \
    X(LstrncpyKVT, 18)                                                                             \
    X(bSetKVT, 19)                                                                                 \
    X(LgetwindowsizeKVT, 21)                                                                       \
    X(GetAppWindowSizeKVT, 22)                                                                     \
    X(WriteProfileIntKVT, 23)                                                                      \
    X(LfirstspaceKVT, 24)                                                                          \
    X(OpenProfileKVT, 25)                                                                          \
    X(GetFileLocationKVT, 26)                                                                      \
    X(FreeResourcesKVT, 27)                                                                        \
    X(GetProfileIntKVT, 28)                                                                        \
    X(FreeGlobalMemoryKVT, 29)                                                                     \
    X(LisspaceKVT, 30)                                                                             \
    X(FileOpenKVT, 31)                                                                             \
    X(LwritewindowsizeKVT, 32)                                                                     \
    X(LlastspaceKVT, 33)                                                                           \
    X(GetProfileStringKVT, 34)                                                                     \
    X(GetKeyStringKVT, 35)                                                                         \
    X(bCompareKVT, 36)                                                                             \
    X(LstrchrKVT, 37)                                                                              \
    X(LstrtokKVT, 38)                                                                              \
    X(FileGetcKVT, 39)                                                                             \
    X(LstrncatKVT, 40)                                                                             \
    X(LwriteprofileintKVT, 41)                                                                     \
    X(FileGetsKVT, 42)                                                                             \
    X(SearchForStringByKeysKVT, 43)                                                                \
    X(GetLocalPathKVT, 44)                                                                         \
    X(AboutKVT, 45)                                                                                \
    X(GetFirstWriteablePathKVT, 46)                                                                \
    X(LoadFilterKVT, 47)                                                                           \
    X(wraddr, 48)                                                                                  \
    X(wrhost, 49)                                                                                  \
    X(getmyipaddr, 50)                                                                             \
    X(WinSockStartup, 51)                                                                          \
    X(bZeroKVT, 52)                                                                                \
    X(StringToIntKVT, 61)                                                                          \
    X(LstrncmpiKVT, 62)                                                                            \
    X(FreeResourcesAndWinsockKVT, 63)                                                              \
    X(wrhostent, 64)                                                                               \
    X(UnloadWinsockDLL, 65)                                                                        \
    X(GetAllPathsKVT, 71)                                                                          \
    X(AddPathToINIKVT, 72)                                                                         \
    X(SearchForItemInBufferKVT, 73)                                                                \
    X(RemovePathFromINIKVT, 74)                                                                    \
    X(Get1stWrtNetPathKVT, 75)                                                                     \
    X(LstrstrKVT, 80)                                                                              \
    X(LstrncmpKVT, 81)                                                                             \
    X(WriteIniIntKVT, 82)                                                                          \
    X(WriteIniStringKVT, 83)                                                                       \
    X(GetIniStringKVT, 84)                                                                         \
    X(GetIniIntKVT, 85)                                                                            \
    X(GetGlobalIniIntKVT, 86)                                                                      \
    X(GetGlobalIniStringKVT, 87)                                                                   \
    X(UnloadCtl3dv2DLL, 88)                                                                        \
    X(LoadCtl3dv2DLL, 89)                                                                          \
    X(Ctl3d_SubclassDlgEx, 90)                                                                     \
    X(Ctl3d_ColorChange, 91)                                                                       \
    X(Ctl3d_SubclassCtl, 92)                                                                       \
    X(Ctl3d_AutoSubclass, 93)                                                                      \
    X(Ctl3d_Register, 94)                                                                          \
    X(Ctl3d_Unregister, 95)                                                                        \
    X(LoadWinsockDLL, 96)                                                                          \
    X(KVTGetOSVersion, 97)                                                                         \
    X(KVTOnWin95, 98)                                                                              \
    X(KVTOnWinNT, 99)                                                                              \
    X(KVTOnWin32s, 100)                                                                            \
    X(ProAboutKVT, 101)                                                                            \
    X(ProAboutDP, 102)                                                                             \
    X(IsKVTFileExists, 103)                                                                        \
    X(GetHelpPathKVT, 104)                                                                         \
    X(RegisterDLLInstance, 105)                                                                    \
    X(UnRegisterDLLInstance, 106)                                                                  \
    X(GetDLLInstances, 107)                                                                        \
    X(EnsureSettingsKVT, 108)

// The library's exports, each a pointer bound by ordinal and named like the export.
struct Kvtut32 {
    // Null before load() and after unload(). The struct has no destructor, so whoever calls load()
    // must also call unload(); Kvtut32Test::TearDown does this for its tests.
    HMODULE module = nullptr;
// Turns a row of the list into a member: X(WEP, 1) becomes decltype(&::WEP) WEP = nullptr. The
// type is taken from the declaration in kvtut32.h, so a changed signature there reaches the member
// without an edit here. The leading :: names the global function rather than the member of the
// same name. decltype does not evaluate its operand, so no link-time reference to the export
// arises.
#define KVTUT32_MEMBER(name, ordinal) decltype(&::name) name = nullptr;
    // The list is expanded here for the members and again in load() for the binding, so one new
    // row serves both. The ordinal is not used in this pass. The numbers have gaps, such as 20 and
    // 53 to 60, so an ordinal cannot be worked out from a row's position.
    KVTUT32_EXPORTS(KVTUT32_MEMBER)
#undef KVTUT32_MEMBER

    // Loads the library; false (with a test failure) when it or one of its ordinals is missing.
    bool load() {
        // The library's attach code runs inside this call, so settings that it reads at attach
        // must be on disk by now. Each successful call adds a reference to the module, so pair one
        // load() with one unload(): a second load() in between would leave a reference that
        // nothing releases.
        module = LoadLibrary("KVTUT32.DLL");
        // Without a module there is nothing to bind, so the export pointers are left as they were.
        if (!module) {
            ADD_FAILURE() << "LoadLibrary(KVTUT32.DLL) failed: " << GetLastError();
            return false;
        }
        // A missing ordinal only clears this flag. ADD_FAILURE records a failure without leaving
        // the function, so one run names all missing exports instead of the first alone. The
        // module stays loaded even when the result is false, and unload() still has to release it.
        bool complete = true;
// GetProcAddress accepts an ordinal in place of a name when MAKEINTRESOURCE packs the number into
// the low word of the pointer. Inside the macro, name is the member, so decltype(name) gives the
// pointer the type it was declared with. #name adds the export's name to the message: a failed
// X(bZeroKVT, 52) reports "no export at ordinal 52 (bZeroKVT)".
#define KVTUT32_BIND(name, ordinal)                                                                \
    name = reinterpret_cast<decltype(name)>(                                                       \
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCE(ordinal))));                \
    if (!name) {                                                                                   \
        ADD_FAILURE() << "no export at ordinal " << ordinal << " (" #name ")";                     \
        complete = false;                                                                          \
    }
        // Only null counts as missing. An ordinal that exists but belongs to another export would
        // bind without a failure here and be called with the wrong signature, so check a changed
        // number against the library's own export table.
        KVTUT32_EXPORTS(KVTUT32_BIND)
#undef KVTUT32_BIND
        return complete;
    }

    // Gives back the reference taken by load(). The export pointers keep their values and may lead
    // into unmapped memory afterwards, so nothing may be called through them until another load()
    // has bound them again.
    void unload() {
        // The check lets this run when load() failed or was never reached, as in TearDown after a
        // test that stopped early.
        if (module) FreeLibrary(module);
        // With the handle cleared, a second unload() does nothing and cannot drop a reference
        // twice.
        module = nullptr;
    }
};

// A fixture that starts from a root without settings files and unloads the library afterwards.
class Kvtut32Test : public ::testing::Test {
  protected:
    // Prepares the disk only and leaves kv unloaded, so that a test can write its settings before
    // it calls load(). Cleaning before a test rather than after it also covers what an interrupted
    // run left behind.
    void SetUp() override {
        namespace fs = std::filesystem;
        // The directory c below the test root stands for drive C:, so C:\WINDOWS\KVTPRO.INI is
        // c/WINDOWS/KVTPRO.INI there.
        fs::path drive = fs::path(kvt::testing::root_dir()) / "c";
        // Given an error code, the removal functions store a failure in it instead of throwing. A
        // file that does not exist is an ordinary case here, so the value is not read.
        std::error_code ignored;
        // Both settings files are removed by name because the loop below keeps the WINDOWS
        // directory and whatever else is in it. Otherwise a test would start with the settings of
        // the one before.
        fs::remove(drive / "WINDOWS" / "KVTPRO.INI", ignored);
        fs::remove(drive / "WINDOWS" / "KVTORVEN.XYZ", ignored);
        // directory_iterator throws for a missing directory, so a fresh root without a drive skips
        // the loop. Everything directly below the drive except WINDOWS goes, contents included.
        // remove_all deletes a symbolic link itself and not its target, which matters after tests
        // that create links.
        if (fs::exists(drive))
            for (const auto& entry : fs::directory_iterator(drive))
                if (entry.path().filename() != "WINDOWS") fs::remove_all(entry.path(), ignored);
    }
    // Google Test calls this even when a fatal assertion has ended the test body. Once the last
    // reference is gone, the next test's load() attaches anew and reads that test's own settings.
    void TearDown() override { kv.unload(); }

    // The local file holds the [Paths] lists that the tests look up. It is written before load()
    // like the global one, but a later change is seen as well: the script test adds its SCRIPTS
    // key after loading and then finds the file through it.
    static void write_local(const std::string& text) {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", text);
    }
    // Must come before load(), because a text written after the library has attached is too late
    // for that read.
    static void write_global(const std::string& text) {
        kvt::testing::write_root_file("c/WINDOWS/KVTORVEN.XYZ", text);
    }
    // A Linux path below drive C:.
    static std::string on_c(const std::string& relative) {
        // The relative part goes to the Linux file system as it is, so it needs forward slashes
        // and the exact case of the names. on_c("TMP/a") is the file that the library is asked for
        // as C:\TMP\a.
        return kvt::testing::root_dir() + "/c/" + relative;
    }
    // Reads by the Linux path, so a check of a file's contents does not depend on the library
    // under test.
    static std::string read_c(const std::string& relative) {
        return kvt::testing::read_file(on_c(relative));
    }

    // Google Test builds a new fixture object for each test, so the pointers start as null every
    // time. Assert load() before calling through them.
    Kvtut32 kv;
};
