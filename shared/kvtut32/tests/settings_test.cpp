// The settings model: local values over global ones over defaults, the "NOVALUE" and 0xFFFF
// sentinels, where the local file is (KVT_INI and its refusals), writes and window rectangles.
#include "kvtut32_library.h"

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

using Settings = Kvtut32Test;

// KVTUT32_EXPORTS applies the macro to its table of exports, so this test follows the table
// without edits. GetProcAddress finds each export by its name, and that address must equal the
// pointer load() put in the kv member of the same name. The ordinal argument is accepted only
// because the table supplies it.
TEST_F(Settings, EveryExportIsBoundByOrdinalAndByName) {
    ASSERT_TRUE(kv.load());
#define KVTUT32_SAME_ADDRESS(name, ordinal)                                                        \
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kv.module, #name)),                           \
              reinterpret_cast<void*>(kv.name))                                                    \
        << #name;
    KVTUT32_EXPORTS(KVTUT32_SAME_ADDRESS)
#undef KVTUT32_SAME_ADDRESS
}

// One read of [App] Name. The strings local and global are whole file contents, and a null one
// means that file is not written. The size must be at least 1, so that there is a terminated
// result to compare, and below 72, because the byte at that index is inspected.
struct StringCase {
    const char* what;
    const char* local; // file contents, or null for no local file
    const char* global;
    int size;
    const char* expected;
};

class StringReads : public Kvtut32Test, public ::testing::WithParamInterface<StringCase> {};

// Both files are written before load(), since a global file that appears after the attach is not
// consulted. The two read functions must then agree on length and text.
TEST_P(StringReads, FallBackFromLocalToGlobalToDefault) {
    const StringCase& c = GetParam();
    if (c.local) write_local(c.local);
    if (c.global) write_global(c.global);
    ASSERT_TRUE(kv.load());
    std::array<char, 72> out;
    out.fill('#');
    int length = kv.GetIniStringKVT("App", "Name", "dflt", out.data(), c.size);
    EXPECT_STREQ(out.data(), c.expected);
    EXPECT_EQ(length, int(std::strlen(c.expected)));
    // The '#' fill makes a stray write visible: with size 64, index 64 is the first byte the call
    // may not touch, and the 72-byte array still has room for it.
    EXPECT_EQ(out[size_t(c.size)], '#') << "wrote past the buffer";
    out.fill('#');
    // The two trailing numbers are unrelated to the settings and must not change the result.
    EXPECT_EQ(kv.GetProfileStringKVT("App", "Name", "dflt", out.data(), c.size, 123, 456), length);
    EXPECT_STREQ(out.data(), c.expected);
}

const char global_app[] = "[App]\r\nName=glob\r\n";

// The sentinel is judged on the full value, not on what fits the buffer. NOVALUEXYZ read with size
// 8 is cut to the seven characters NOVALUE plus a terminator, and still counts as a present local
// value instead of giving way to "glob". Returned lengths are those of the cut text: "location"
// with size 4 gives "loc" and 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringReads,
    ::testing::Values(
        StringCase{"local value wins", "[App]\r\nName=loc\r\n", global_app, 64, "loc"},
        StringCase{"names match in any case", "[APP]\r\nNAME=loc\r\n", global_app, 64, "loc"},
        StringCase{"NOVALUE is absent", "[App]\r\nName=NOVALUE\r\n", global_app, 64, "glob"},
        StringCase{"NOVALUE, no global", "[App]\r\nName=NOVALUE\r\n", nullptr, 64, "dflt"},
        StringCase{"sentinel is case-sensitive", "[App]\r\nName=novalue\r\n", global_app, 64,
                   "novalue"},
        StringCase{"empty value is a value", "[App]\r\nName=\r\n", global_app, 64, ""},
        StringCase{"key only global", "[App]\r\nOther=x\r\n", global_app, 64, "glob"},
        StringCase{"no local file", nullptr, global_app, 64, "glob"},
        StringCase{"nothing anywhere", nullptr, nullptr, 64, "dflt"},
        StringCase{"global key absent", nullptr, "[Other]\r\nName=x\r\n", 64, "dflt"},
        StringCase{"longer value cut to NOVALUE", "[App]\r\nName=NOVALUEXYZ\r\n", global_app, 8,
                   "NOVALUE"},
        StringCase{"local cut to a short buffer", "[App]\r\nName=location\r\n", global_app, 4,
                   "loc"},
        StringCase{"global cut to a short buffer", nullptr, global_app, 4, "glo"},
        StringCase{"default cut to a short buffer", nullptr, nullptr, 3, "df"},
        StringCase{"size one", "[App]\r\nName=loc\r\n", nullptr, 1, ""},
        StringCase{"malformed lines are passed over",
                   "junk before any section\r\n[App]\r\nno equals sign\r\n=orphan\r\nName=loc\r\n",
                   global_app, 64, "loc"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "NOVALUE, no
        // global" becomes NOVALUE__no_global. Descriptions must stay distinct after this mapping.
        // The cast to BYTE keeps a negative char away from isalnum, which is undefined for it.
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(BYTE(c)) ? c : '_';
        return name;
    });

// Size 0 leaves no room even for a terminator, so the buffer stays as it was and the length is 0.
// With size 256, the 5000 characters are cut to 255 and the terminator takes the last byte.
TEST_F(Settings, ZeroSizeWritesNothingAndOverlongValuesAreCut) {
    write_local("[App]\r\nName=" + std::string(5000, 'v') + "\r\n");
    ASSERT_TRUE(kv.load());
    std::array<char, 300> out;
    out.fill('#');
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), 0), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), 256), 255);
    EXPECT_EQ(std::string(out.data()), std::string(255, 'v'));
    EXPECT_EQ(out[256], '#');
}

// Here local and global are single lines placed under [App], not whole files as in StringCase.
// "M=1" therefore gives a local file that exists but lacks the key N.
struct IntCase {
    const char* what;
    const char* local;
    const char* global;
    int fallback;
    int expected;
};

class IntReads : public Kvtut32Test, public ::testing::WithParamInterface<IntCase> {};

// A local number is reduced to its low 16 bits, and 0xFFFF then means absent, so the global file
// is asked next. The global number keeps all its bits, and the fallback is returned unchanged even
// when it is -1.
TEST_P(IntReads, LocalIsSixteenBitGlobalIsFull) {
    const IntCase& c = GetParam();
    if (c.local) write_local(std::string("[App]\r\n") + c.local + "\r\n");
    if (c.global) write_global(std::string("[App]\r\n") + c.global + "\r\n");
    ASSERT_TRUE(kv.load());
    EXPECT_EQ(kv.GetIniIntKVT("App", "N", c.fallback), c.expected);
    EXPECT_EQ(kv.GetProfileIntKVT("App", "N", c.fallback, 7, 8), c.expected);
}

// Both -1 and 65535 become 0xFFFF and fall through, while -2 becomes 65534 and is returned. 70000
// loses 65536 and reads as 4464. Text without digits is a present value of 0, so "N=abc" hides the
// global 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntReads,
    ::testing::Values(IntCase{"minus one is absent", "N=-1", "N=5", 9, 5},
                      IntCase{"65535 is absent", "N=65535", nullptr, 9, 9},
                      IntCase{"minus two reads as 65534", "N=-2", "N=5", 9, 65534},
                      IntCase{"global minus two stays", nullptr, "N=-2", 9, -2},
                      IntCase{"global keeps 32 bits", "M=1", "N=100000", 9, 100000},
                      IntCase{"local keeps 16 bits", "N=70000", "N=5", 9, 70000 & 0xFFFF},
                      IntCase{"default minus one", nullptr, nullptr, -1, -1},
                      IntCase{"leading digits", "N=12abc", nullptr, 9, 12},
                      IntCase{"no digits is zero", "N=abc", "N=5", 9, 0},
                      IntCase{"global no digits", nullptr, "N=abc", 9, 0}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(BYTE(c)) ? c : '_';
        return name;
    });

// The absence of the global file is settled at attach and holds until the library is unloaded. Its
// contents are not held in the same way: once the file is deleted, reads in the same load return
// the defaults.
TEST_F(Settings, GlobalFileIsSeenAsItWasAtAttach) {
    ASSERT_TRUE(kv.load());
    write_global(global_app); // appears after the attach: never consulted
    std::array<char, 32> out{};
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 4);
    EXPECT_STREQ(out.data(), "dflt");
    EXPECT_EQ(kv.GetGlobalIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 4);
    kv.unload();

    ASSERT_TRUE(kv.load());
    // "glob" and "dflt" are both four characters long, so the length alone cannot tell them apart
    // and the text comparison decides.
    EXPECT_EQ(kv.GetGlobalIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 4);
    EXPECT_STREQ(out.data(), "glob");
    std::filesystem::remove(on_c("WINDOWS/KVTORVEN.XYZ")); // deleted later: defaults again
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 4);
    EXPECT_STREQ(out.data(), "dflt");
    EXPECT_EQ(kv.GetGlobalIniIntKVT("App", "N", 42), 42);
}

// Covers the refusal first and then the successful writes within one load, so a refused write must
// not be remembered once a local file appears.
TEST_F(Settings, WritesGoToTheLocalFileOnly) {
    write_global(global_app);
    ASSERT_TRUE(kv.load());
    // Without KVT_INI and without a local file in the Windows directory, nothing is created.
    EXPECT_EQ(kv.WriteIniStringKVT("App", "Name", "new"), -1);
    EXPECT_EQ(kv.WriteAppWindowSizeKVT("Win", 1, 2, 3, 4), -1);
    EXPECT_FALSE(std::filesystem::exists(on_c("WINDOWS/KVTPRO.INI")));
    EXPECT_EQ(read_c("WINDOWS/KVTORVEN.XYZ"), global_app);

    // The file is created behind the library's back and without a reload. The same call that
    // returned -1 above must now find it and return 1.
    write_local("[App]\r\nName=old\r\nGone=x\r\n[Dropped]\r\nK=v\r\n");
    EXPECT_EQ(kv.WriteIniStringKVT("App", "Name", "new"), 1);
    EXPECT_EQ(kv.WriteIniIntKVT("App", "Int", -5), 1);
    EXPECT_EQ(kv.WriteProfileIntKVT("App", "Int2", 2147483647), 1);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // there is no plain literal for it.
    EXPECT_EQ(kv.LwriteprofileintKVT("App", "Int3", -2147483647 - 1, 99), 1);
    // A null value removes the key, and a null key together with a null value removes the whole
    // section.
    EXPECT_EQ(kv.WriteProfileStringKVT("App", "Gone", nullptr), 1);
    EXPECT_EQ(kv.WriteProfileStringKVT("Dropped", nullptr, nullptr), 1);

    std::array<char, 32> out{};
    std::string local = "C:\\WINDOWS\\KVTPRO.INI";
    // Reads the file through the Windows call, so that the library's own fallbacks and its 16-bit
    // rule cannot colour the result. Int is seen as "-5" this way, whereas a local integer read
    // would cut it to 16 bits. The default "<absent>" is not a value written here, so it proves
    // that a key is gone.
    auto raw = [&](const char* section, const char* key) {
        GetPrivateProfileString(section, key, "<absent>", out.data(), out.size(), local.c_str());
        return std::string(out.data());
    };
    EXPECT_EQ(raw("App", "Name"), "new");
    EXPECT_EQ(raw("App", "Int"), "-5");
    EXPECT_EQ(raw("App", "Int2"), "2147483647");
    EXPECT_EQ(raw("App", "Int3"), "-2147483648");
    EXPECT_EQ(raw("App", "Gone"), "<absent>");
    EXPECT_EQ(raw("Dropped", "K"), "<absent>");
    EXPECT_EQ(read_c("WINDOWS/KVTORVEN.XYZ"), global_app);
}

// The value of KVT_INI and the path that must come of it. When check_write is false, the case ends
// after the path checks.
struct LocationCase {
    const char* kvt_ini;
    const char* expected_path; // "" when there is no usable local file
    bool check_write;
};

class LocalFileLocation : public Kvtut32Test, public ::testing::WithParamInterface<LocationCase> {};

// A local file always exists in the Windows directory here, so a refused KVT_INI can be told from
// an ignored one: a refusal must not fall back to that file.
TEST_P(LocalFileLocation, FollowsKvtIniOrRefusesIt) {
    const LocationCase& c = GetParam();
    std::filesystem::create_directories(on_c("CFG"));
    write_local("[App]\r\nName=windir\r\n");
    write_global(std::string("[Paths]\r\nKVT_INI=") + c.kvt_ini + "\r\n[App]\r\nName=glob\r\n");
    ASSERT_TRUE(kv.load());
    std::array<char, 256> path;
    path.fill('#');
    int length = kv.GetLocalPathKVT(path.data(), path.size());
    EXPECT_EQ(length, int(std::strlen(c.expected_path)));
    // After a refusal the text is not compared, because the '#' fill contains no terminator for a
    // string comparison to stop at.
    if (length) {
        EXPECT_STREQ(path.data(), c.expected_path);
    }
    // GetGlobalPathKVT must report the same path as GetLocalPathKVT, not that of the file the
    // library reads its global values from.
    EXPECT_EQ(kv.GetGlobalPathKVT(path.data(), path.size()), length);
    if (length) {
        EXPECT_STREQ(path.data(), c.expected_path);
    }
    // A second resolution gives the same answer.
    EXPECT_EQ(kv.GetLocalPathKVT(path.data(), path.size()), length);

    // "C:KVTPRO.INI" has no separator after the colon, so Windows resolves it against the current
    // directory of drive C. A write there would land wherever that happens to be.
    if (!c.check_write) return;
    bool usable = length > 0;
    EXPECT_EQ(kv.WriteIniStringKVT("App", "Written", "yes"), usable ? 1 : -1);
    std::array<char, 32> out{};
    kv.GetIniStringKVT("App", "Name", "dflt", out.data(), out.size());
    // With a refused location the read goes on to the global value. Getting "windir" here would
    // mean the file in the Windows directory had been used after all.
    if (!usable) {
        EXPECT_STREQ(out.data(), "glob");
    }
}

// "C:\" and 116 letters make 119 characters, the separator and the ten-character file name bring
// that to 130, and the terminator is the 131st byte. The string lives at namespace scope because
// LocationCase keeps only its c_str() pointer, which must stay valid until the tests run.
const std::string long_kvt_ini = "C:\\" + std::string(116, 'D'); // + "\KVTPRO.INI" is 131

// A trailing slash of either kind is not doubled, and forward slashes are kept as given. The
// one-character value "X" is ignored in favour of the Windows directory, while $USER or $SERVER,
// at the start or further in, refuses the location outright.
INSTANTIATE_TEST_SUITE_P(Cases, LocalFileLocation,
                         ::testing::Values(LocationCase{"C:\\CFG", "C:\\CFG\\KVTPRO.INI", true},
                                           LocationCase{"C:\\CFG\\", "C:\\CFG\\KVTPRO.INI", true},
                                           LocationCase{"C:/CFG/", "C:/CFG/KVTPRO.INI", true},
                                           LocationCase{"C:", "C:KVTPRO.INI", false},
                                           LocationCase{"X", "C:\\WINDOWS\\KVTPRO.INI", true},
                                           LocationCase{"$USER\\CFG", "", true},
                                           LocationCase{"C:\\CFG\\$USER", "", true},
                                           LocationCase{"$SERVER\\CFG", "", true},
                                           LocationCase{"C:\\$SERVER", "", true},
                                           LocationCase{long_kvt_ini.c_str(), "", true}));

// With KVT_INI set, the local file need not exist beforehand: a read gives the default and the
// first write makes the file. Without KVT_INI the same write is refused.
TEST_F(Settings, KvtIniFileIsCreatedByTheFirstWriteAndChangesAreNotSeen) {
    std::filesystem::create_directories(on_c("CFG"));
    write_global("[Paths]\r\nKVT_INI=C:\\CFG\r\n");
    ASSERT_TRUE(kv.load());
    std::array<char, 32> out{};
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 4);
    EXPECT_EQ(kv.WriteIniStringKVT("App", "Name", "cfg"), 1);
    EXPECT_EQ(read_c("CFG/KVTPRO.INI").find("Name=cfg") != std::string::npos, true);
    write_global("[Paths]\r\nKVT_INI=C:\\ELSEWHERE\r\n");
    // The location found earlier in this load still applies, so the value comes from C:\CFG
    // although the global file now names another directory.
    EXPECT_EQ(kv.GetIniStringKVT("App", "Name", "dflt", out.data(), out.size()), 3);
    EXPECT_STREQ(out.data(), "cfg");
}

// A path is not cut as a string value would be, since a shortened path would name a different
// file. The full path is 21 characters: a buffer of 21 has no room for the terminator and gives 0,
// one of 22 succeeds.
TEST_F(Settings, LocalPathTooLongForTheCallersBuffer) {
    write_local("");
    ASSERT_TRUE(kv.load());
    std::array<char, 32> path;
    path.fill('#');
    const int full = int(std::strlen("C:\\WINDOWS\\KVTPRO.INI"));
    EXPECT_EQ(kv.GetLocalPathKVT(path.data(), full), 0);
    EXPECT_EQ(path[size_t(full)], '#');
    EXPECT_EQ(kv.GetLocalPathKVT(path.data(), full + 1), full);
    EXPECT_STREQ(path.data(), "C:\\WINDOWS\\KVTPRO.INI");
}

// On success the returned number equals the bottom field of the rectangle: 4 when nothing is
// stored, then 400 and 8 after the writes. The empty local file is needed, because without one the
// call returns 0.
TEST_F(Settings, WindowRectanglesRoundTripThroughTheLocalFile) {
    write_local("");
    write_global("[Win]\r\nLeft=99\r\nTop=99\r\nRight=99\r\nBottom=99\r\n");
    ASSERT_TRUE(kv.load());
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(kv.GetAppWindowSizeKVT("Win", &rect), 4) << "the global file is not consulted";
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);

    // The values are chosen to exceed 16 bits and to be negative: unlike the integer reads,
    // rectangles must return 100000 and -20 unchanged.
    EXPECT_EQ(kv.WriteAppWindowSizeKVT("Win", 10, -20, 100000, 400), 1);
    EXPECT_EQ(kv.LgetwindowsizeKVT("Win", &rect, 77), 400);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, -20);
    EXPECT_EQ(rect.right, 100000);
    EXPECT_EQ(rect.bottom, 400);

    EXPECT_EQ(kv.LwritewindowsizeKVT("Part", 5, 6, 7, 8, 77), 1);
    // Only Top is removed, so the next read finds three fields in the file and must leave the
    // fourth as the caller set it.
    WritePrivateProfileString("Part", "Top", nullptr, "C:\\WINDOWS\\KVTPRO.INI");
    RECT partial{-1, -2, -3, -4};
    EXPECT_EQ(kv.GetAppWindowSizeKVT("Part", &partial), 8);
    EXPECT_EQ(partial.left, 5);
    EXPECT_EQ(partial.top, -2) << "a missing key keeps the incoming field";
    EXPECT_EQ(kv.GetAppWindowSizeKVT("Part", nullptr), 0);
}

// The return of 0 tells this case from an existing file without the section, which would give the
// incoming bottom, 4.
TEST_F(Settings, WindowRectangleWithoutLocalFileStaysAsPassed) {
    ASSERT_TRUE(kv.load());
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(kv.WriteAppWindowSizeKVT("Win", 10, 20, 30, 40), -1);
    EXPECT_EQ(kv.GetAppWindowSizeKVT("Win", &rect), 0);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
}

TEST_F(Settings, FirstStartMakesTheLocalFileAndKeepsListsAlreadySet) {
    ASSERT_TRUE(kv.load());
    // Asked while no local file exists, so there is nothing to report. The same question after
    // EnsureSettingsKVT, in the same load, must find the new file.
    EXPECT_EQ(kv.GetLocalPathKVT(nullptr, 0), 0);
    EXPECT_EQ(kv.EnsureSettingsKVT(), 1);
    const std::string made = read_c("WINDOWS/KVTPRO.INI");
    EXPECT_NE(made.find("PROFILE=C:\\WINDOWS"), std::string::npos) << made;
    // The user's configuration directory under the root comes first and is made; the shipped one
    // follows, to be read only.
    EXPECT_NE(made.find("KVT_CFG=C:\\KVT\\CONFIG;"), std::string::npos) << made;
    EXPECT_NE(made.find("\\config"), std::string::npos) << made;
    EXPECT_TRUE(std::filesystem::is_directory(on_c("KVT/CONFIG")));
    std::array<char, 64> path{};
    EXPECT_GT(kv.GetLocalPathKVT(path.data(), int(path.size())), 0);
    // KVT_CFG holds a list of directories separated by semicolons, and the first one that can be
    // written to is returned. The comparison ignores case, as Windows paths do.
    EXPECT_GT(kv.GetFirstWriteablePathKVT("KVT_CFG", path.data(), int(path.size())), 0);
    EXPECT_STRCASEEQ(path.data(), "C:\\KVT\\CONFIG");

    // Removed by the user, it comes back at the next start rather than sending writes on to the
    // shipped directory.
    std::filesystem::remove_all(on_c("KVT"));
    EXPECT_EQ(kv.EnsureSettingsKVT(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(on_c("KVT/CONFIG")));

    // Both lists now have values of the user's own. The call still reports 1, and the file must
    // remain identical to the last byte.
    write_local("[Paths]\r\nPROFILE=C:\\MINE\r\nKVT_CFG=C:\\CFG\r\n");
    EXPECT_EQ(kv.EnsureSettingsKVT(), 1);
    EXPECT_EQ(read_c("WINDOWS/KVTPRO.INI"), "[Paths]\r\nPROFILE=C:\\MINE\r\nKVT_CFG=C:\\CFG\r\n");
}

TEST_F(Settings, FirstStartSaysWhenTheLocalFileCannotBeMade) {
    // A directory takes the name of the settings file, so creating the file must fail whatever
    // rights the test runs with.
    std::filesystem::create_directories(on_c("WINDOWS/KVTPRO.INI"));
    ASSERT_TRUE(kv.load());
    EXPECT_EQ(kv.EnsureSettingsKVT(), 0);
}

} // namespace
