// The DOS 8.3 test, the test that keeps names inside the destination directory, and the
// replacement names of GenerateNewFileName, as tables. The expected names were worked out by
// hand from the naming rules (base cut to 5 or 8, extension to 3, "$" for refused
// characters, a three-digit counter that starts at 0).
#include "new_names.h"
#include "volsw32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NewNames, DosEightThreeTest) {
    const struct {
        const char* name;
        int os;
        bool passes;
    } cases[] = {
        {"README.TXT", FSOS_DOS, true},
        {"A", FSOS_DOS, true},
        {"ABCDEFGH.ABC", FSOS_DOS, true},
        {"ABCDEFGHI.TXT", FSOS_DOS, false},
        {"A.ABCD", FSOS_DOS, false},
        {".PROFILE", FSOS_DOS, false},
        {"A.B.C", FSOS_DOS, true},
        {"MY FILE", FSOS_DOS, false},
        {"A+B", FSOS_DOS, false},
        {"A[1]", FSOS_DOS, false},
        {"longfilename.txt", FSOS_DOS, false},
        {"longfilename.txt", FSOS_UNIX, true},
        {"MY FILE", FSOS_WIN95, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volsw32::passes_dos_83_test(c.name, c.os), c.passes) << c.name << " " << c.os;
}

TEST(NewNames, NamesFromAnotherSystemStayInTheDirectory) {
    const struct {
        const char* name;
        bool stays;
    } cases[] = {
        {"file.txt", true},
        {"..", false},
        {".", false},
        {"", false},
        {"..\\up", false},
        {"a/b", false},
        {"C:autoexec.bat", false},
        {"\\root", false},
        {"...", true},
        {"..hidden", true},
    };
    for (const auto& c : cases) EXPECT_EQ(volsw32::stays_in_directory(c.name), c.stays) << c.name;
}

TEST(NewNames, DosDeviceNames) {
    const struct {
        const char* name;
        bool device;
    } cases[] = {
        {"nul", true},    {"NUL.txt", true},  {"con", true},      {"Prn", true},
        {"aux.c", true},  {"com1", true},     {"LPT9.log", true}, {"nul .x", true},
        {"com0", false},  {"com10", false},   {"lpt", false},     {"nullify", false},
        {"x.nul", false}, {"connect", false}, {"", false},        {".nul", false},
    };
    for (const auto& c : cases) EXPECT_EQ(volsw32::names_dos_device(c.name), c.device) << c.name;
}

TEST(NewNames, GenerateNewFileNameInOrder) {
    // One process-wide counter: the rows run in order and each numbered name takes the next.
    const struct {
        const char* name;
        int type;
        int error;
        int size;
        int result; // the length, or a code
        const char* out;
    } rows[] = {
        {"REPORTING.TEXT", FSOS_DOS, FSERR_EXIST, 64, 12, "REPOR000.TEX"},
        {"REPORTING.TEXT", FSOS_DOS, FSERR_EXIST, 64, 12, "REPOR001.TEX"},
        {"x", FSOS_DOS, FSERR_NOEXPAND, 64, 0, nullptr}, // steps the counter back to 1
        {"notes", FSOS_DOS, FSERR_ACCES, 64, 8, "notes001"},
        {"my file.backup;3", FSOS_DOS, FSERR_BADNAME, 64, 11, "my$file.bac"},
        {"...", FSOS_DOS, FSERR_BADNAME, 64, 3, "002"},
        {"a.b.c.d", FSOS_DOS, FSERR_BADNAME, 64, 7, "a$b$c.d"},
        {"OK.TXT", FSOS_DOS, FSERR_BADNAME, 64, 9, "OK003.TXT"}, // already safe: numbered
        {"REPORTING.TEXT", FSOS_DOS, FSERR_EXIST, 12, FSERR_NAMETOOLONG, nullptr},
        {"REPORTING.TEXT", FSOS_UNIX, FSERR_EXIST, 64, -1, nullptr},
    };
    for (const auto& r : rows) {
        char out[64] = "unchanged";
        EXPECT_EQ(GenerateNewFileName(r.name, r.type, r.error, out, r.size), r.result) << r.name;
        if (r.out) {
            EXPECT_STREQ(out, r.out) << r.name;
        }
    }
}

} // namespace
