// Libraries loaded with LOAD_LIBRARY_AS_DATAFILE: their resources are read from the mapped
// file, exactly as a normal load gives them, and none of their code runs.
#include "module_search.h"
#include "rctest_ids.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Failures come back as text, so that a comparison of two modules shows what went wrong on either
// side. The bytes are binary and may contain zeros, so their length comes from SizeofResource.
std::string resource_bytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    HRSRC found = FindResourceExA(module, type, name, language);
    if (!found) return "<missing " + std::to_string(GetLastError()) + ">";
    const void* data = LockResource(LoadResource(module, found));
    if (!data) return "<unlocked>";
    return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

// The keys are kept as text because the pointers handed to an enumeration callback need not
// outlive the call. FindResourceExA accepts the "#n" form as the number n, so these texts can be
// used for a lookup as they are.
struct Triple {
    std::string type_text, name_text; // names as text; ordinals as "#n"
    WORD language;
};

// A key whose upper bits are all zero is a number and must not be followed as a pointer:
// MAKEINTRESOURCEA(6) gives "#6".
std::string key_text(LPCSTR key) {
    return IS_INTRESOURCE(key) ? "#" + std::to_string(LOWORD(key)) : std::string(key);
}

// Lists each type, name and language by three nested enumerations. The lambdas become plain
// callback pointers and so cannot capture; the address of walk travels through the LONG_PTR
// argument instead. Each callback returns TRUE, since FALSE would end its enumeration early.
std::vector<Triple> every_resource(HMODULE module) {
    struct Walk {
        HMODULE module;
        std::vector<Triple> found;
    } walk{module, {}};
    EnumResourceTypesA(
        module,
        [](HMODULE m, LPSTR type, LONG_PTR walk_ptr) -> BOOL {
            EnumResourceNamesA(
                m, type,
                [](HMODULE m2, LPCSTR t, LPSTR name, LONG_PTR w) -> BOOL {
                    EnumResourceLanguagesA(
                        m2, t, name,
                        [](HMODULE, LPCSTR t2, LPCSTR n2, WORD language, LONG_PTR w2) -> BOOL {
                            reinterpret_cast<Walk*>(w2)->found.push_back(
                                {key_text(t2), key_text(n2), language});
                            return TRUE;
                        },
                        w);
                    return TRUE;
                },
                walk_ptr);
            return TRUE;
        },
        LONG_PTR(&walk));
    return walk.found;
}

// Gives an empty path when the suite has no such file.
std::string library_path(const char* file) {
    auto path = kvt::find_suite_file(file);
    return path ? *path : std::string();
}

// The file is written when RCMARKER.DLL is loaded normally, so its absence shows that none of that
// library's code has run.
bool marker_written() {
    return std::filesystem::exists(kvt::testing::root_dir() + "/constructor-ran");
}

} // namespace

TEST(DataFile, GivesTheSameResourcesAsANormalLoad) {
    // The data load has to come first: once the library is loaded normally, the same request
    // returns that module, and there would be nothing to compare.
    HMODULE data = LoadLibraryExA("RCTESTLANG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr) << GetLastError();
    // Loaded as data, it is no loaded module, and a normal load is a module of its own.
    EXPECT_EQ(GetModuleHandleA("RCTESTLANG"), nullptr);
    HMODULE code = LoadLibraryA("RCTESTLANG.DLL");
    ASSERT_NE(code, nullptr) << GetLastError();
    ASSERT_NE(code, data);

    std::vector<Triple> all = every_resource(code);
    // Guards the loop below, which would pass without checking anything if the enumeration came
    // back empty.
    ASSERT_GT(all.size(), 10u);
    // Equal counts, together with finding each of the normal module's resources in the data
    // module, rule out extra entries as well as missing ones.
    EXPECT_EQ(every_resource(data).size(), all.size());
    for (const Triple& r : all) {
        SCOPED_TRACE(r.type_text + "/" + r.name_text + "/" + std::to_string(r.language));
        EXPECT_EQ(resource_bytes(data, r.type_text.c_str(), r.name_text.c_str(), r.language),
                  resource_bytes(code, r.type_text.c_str(), r.name_text.c_str(), r.language));
    }
    char from_data[64] = {}, from_code[64] = {};
    // LoadStringA returns the number of characters without the terminator.
    EXPECT_EQ(LoadStringA(data, IDS_HELLO, from_data, sizeof from_data), 12);
    EXPECT_EQ(LoadStringA(code, IDS_HELLO, from_code, sizeof from_code), 12);
    EXPECT_STREQ(from_data, from_code);
    EXPECT_TRUE(FreeLibrary(code));
    EXPECT_TRUE(FreeLibrary(data));
}

TEST(DataFile, RunsNoCodeAndExportsNothing) {
    HMODULE data = LoadLibraryExA("RCMARKER.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr) << GetLastError();
    EXPECT_FALSE(marker_written());
    char text[32] = {};
    EXPECT_EQ(LoadStringA(data, 1, text, sizeof text), 14);
    EXPECT_STREQ(text, "marker library");
    // Cleared so that the error read below must come from GetProcAddress and not from an earlier
    // call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(data, "DllMain"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // The second lookup is by ordinal, which takes another form of key than a name and has to fail
    // in the same way.
    EXPECT_EQ(GetProcAddress(data, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

    // String 1 lies in block (1 >> 4) + 1 = 1. The handle is fetched now because it is used again
    // after the module is freed.
    HRSRC found = FindResourceA(data, MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(FreeLibrary(data));
    // The mapping is gone with the module, and so are the handles into it.
    EXPECT_EQ(LockResource(LoadResource(data, found)), nullptr);
    EXPECT_EQ(LoadStringA(data, 1, text, sizeof text), 0);
    // Checked once more after unloading, since a library can also have code that runs when it goes
    // away.
    EXPECT_FALSE(marker_written());

    // The marker does tell: a normal load writes it.
    HMODULE code = LoadLibraryA("RCMARKER.DLL");
    ASSERT_NE(code, nullptr) << GetLastError();
    EXPECT_TRUE(marker_written());
    FreeLibrary(code);
}

TEST(DataFile, AModuleAlreadyLoadedServesAsItIs) {
    HMODULE code = LoadLibraryA("RCTESTLANG.DLL");
    ASSERT_NE(code, nullptr);
    HMODULE data = LoadLibraryExA("RCTESTLANG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The flag gives no second copy here: the request adds a reference to the loaded module, and
    // each of the two loads needs a FreeLibrary of its own.
    EXPECT_EQ(data, code);
    EXPECT_TRUE(FreeLibrary(data));
    // The module keeps the first reference.
    EXPECT_NE(FindResourceA(code, MAKEINTRESOURCE(IDD_CLASSIC), RT_DIALOG), nullptr);
    EXPECT_TRUE(FreeLibrary(code));
}

// ---- damaged files ---------------------------------------------------------------------

struct DamagedCase {
    // The label becomes part of the test's name, so it may hold only letters, digits and
    // underscores. The function gets the bytes by value and can alter them without touching
    // another case's input.
    const char* label;
    std::function<std::string(std::string)> damage; // from the sound library's bytes
};

// Writes in little-endian order and does nothing where four bytes do not fit. The position is
// compared with the size first, because the subtraction would wrap for a position past the end.
void put_u32(std::string& bytes, size_t at, uint32_t value) {
    if (at > bytes.size() || bytes.size() - at < 4) return;
    char le[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    bytes.replace(at, 4, le, 4);
}

// Finds where the resource image starts inside the library, or npos. The length of 8 is given
// because the pattern contains zero bytes; without it the string would end after the \x01.
size_t image_at(const std::string& bytes) {
    return bytes.find(std::string("KVSR\x01\0\0\0", 8));
}

// Offsets into the image follow one layout: a header of 16 bytes with the entry count at 8, then
// entries of 28 bytes. Within an entry the type's name is at 0 and the data offset at 20.
const DamagedCase damaged_cases[] = {
    {"empty", [](std::string) { return std::string(); }},
    {"text", [](std::string) { return std::string("this is no library at all\n", 26); }},
    {"header_only", [](std::string b) { return b.substr(0, 64); }},
    {"truncated", [](std::string b) { return b.substr(0, b.size() / 2); }},
    {"section_headers_far_away",
     [](std::string b) {
         // The two halves make 0x7FFFFFFFFFFFFF00, still positive as a signed 64-bit number but
         // far past the end of the file.
         put_u32(b, 0x28, 0xFFFFFF00u); // e_shoff, low half
         put_u32(b, 0x2C, 0x7FFFFFFFu);
         return b;
     }},
    {"wrong_class",
     [](std::string b) {
         b[4] = 1; // ELFCLASS32
         return b;
     }},
    {"entry_count_too_large",
     [](std::string b) {
         // At 28 bytes an entry this count needs 0x1C0000000 bytes, more than 32 bits hold, so a
         // size computed in 32 bits would wrap to 0xC0000000.
         put_u32(b, image_at(b) + 8, 0x10000000u);
         return b;
     }},
    {"data_outside_the_image",
     [](std::string b) {
         // Close to the top of the 32-bit range, so that offset plus size can wrap: with a size of
         // 0x20 the sum in 32 bits is only 0x10.
         put_u32(b, image_at(b) + 16 + 20, 0xFFFFFFF0u); // first entry's data offset
         return b;
     }},
    {"name_outside_the_image",
     [](std::string b) {
         put_u32(b, image_at(b) + 16, 0x7FFFFFF0u); // first entry's type name
         return b;
     }},
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, FailsWithBadFormat) {
    std::string sound = kvt::testing::read_file(library_path("librctestlang.so"));
    // An empty or stunted read of the sound library would make the cases pass for the wrong
    // reason.
    ASSERT_GT(sound.size(), 4096u);
    // The damage functions add their offsets to this result unchecked; npos + 8 would wrap to 7
    // and change the ELF header instead of the image.
    ASSERT_NE(image_at(sound), std::string::npos);
    kvt::testing::write_root_file("damaged.so", GetParam().damage(sound));
    std::string path = kvt::testing::root_dir() + "/damaged.so";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, ::testing::ValuesIn(damaged_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DataFile, MissingFileIsNotFound) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA("NOSUCHLIBRARY.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    // A file that cannot be found has an error of its own, distinct from the ERROR_BAD_FORMAT of a
    // damaged one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

// ---- files that change or mislead -------------------------------------------------------

namespace {

// The reference text, taken from a normal load. It is copied into the buffer before the library is
// released.
std::string sound_hello() {
    HMODULE code = LoadLibraryA("RCTESTLANG.DLL");
    char text[64] = {};
    LoadStringA(code, IDS_HELLO, text, sizeof text);
    FreeLibrary(code);
    return text;
}

// Like resource_bytes, but FindResourceA chooses the language.
std::string dialog_bytes(HMODULE module) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDD_CLASSIC), RT_DIALOG);
    if (!found) return "<missing>";
    const void* data = LockResource(LoadResource(module, found));
    return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found))
                : "<unlocked>";
}

// The offsets need not be aligned, so the value is copied out. There is no range check: the caller
// must know that four bytes follow the position. The host's byte order is used, which agrees with
// put_u32 on a little-endian machine.
uint32_t get_u32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

} // namespace

TEST(DataFile, AFileThatShrinksAfterLoadingStillServesWhatWasRead) {
    // A copy is loaded, so that truncating it leaves the suite's own library whole.
    kvt::testing::write_root_file("shrinking.so",
                                  kvt::testing::read_file(library_path("librctestlang.so")));
    std::string path = kvt::testing::root_dir() + "/shrinking.so";
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr) << GetLastError();
    std::string dialog = dialog_bytes(data);
    // Pages still mapped from the file would now lie past its end, and touching them would raise
    // SIGBUS. The dialog was read before this point, the string is read only afterwards, so both
    // orders are covered.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    char text[64] = {};
    EXPECT_EQ(LoadStringA(data, IDS_HELLO, text, sizeof text), 12);
    EXPECT_EQ(text, sound_hello());
    EXPECT_EQ(dialog_bytes(data), dialog);
    EXPECT_TRUE(FreeLibrary(data));
}

// The string blocks of IDS_HELLO moved one byte down, whole: their data offsets are odd.
TEST(DataFile, AStringBlockAtAnOddOffsetReadsTheSame) {
    std::string bytes = kvt::testing::read_file(library_path("librctestlang.so"));
    size_t image = image_at(bytes);
    ASSERT_NE(image, std::string::npos);
    std::vector<size_t> blocks; // where their entries are
    for (uint32_t i = 0; i < get_u32(bytes, image + 8); ++i) {
        // Picks the entries whose type is the number 6 and whose name is the number of the block
        // with IDS_HELLO; a zero at 0 and at 8 means that no name text is given. There may be one
        // such entry for each language, and all are moved.
        size_t entry = image + 16 + 28 * size_t(i);
        if (get_u32(bytes, entry) == 0 && get_u32(bytes, entry + 4) == 6 &&
            get_u32(bytes, entry + 8) == 0 && get_u32(bytes, entry + 12) == (IDS_HELLO >> 4) + 1)
            blocks.push_back(entry);
    }
    ASSERT_FALSE(blocks.empty());
    // Lowest data first, because blocks may adjoin. With 36-byte blocks at 100 and 136, the first
    // moves to 99..134 and leaves byte 135 free for the second; in the other order the second
    // would overwrite the first one's last byte before it was copied.
    std::sort(blocks.begin(), blocks.end(),
              [&](size_t a, size_t b) { return get_u32(bytes, a + 20) < get_u32(bytes, b + 20); });
    for (size_t entry : blocks) {
        uint32_t offset = get_u32(bytes, entry + 20);
        // Only an even offset becomes odd when one is taken off.
        ASSERT_EQ(offset % 2, 0u);
        // substr makes a copy first, so the overlap of old and new place does no harm. Old and new
        // lengths are equal, so nothing else in the file shifts.
        bytes.replace(image + offset - 1, get_u32(bytes, entry + 24),
                      bytes.substr(image + offset, get_u32(bytes, entry + 24)));
        put_u32(bytes, entry + 20, offset - 1);
    }
    kvt::testing::write_root_file("odd.so", bytes);
    std::string path = kvt::testing::root_dir() + "/odd.so";
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr) << GetLastError();
    char text[64] = {};
    EXPECT_EQ(LoadStringA(data, IDS_HELLO, text, sizeof text), 12);
    EXPECT_EQ(text, sound_hello());
    EXPECT_TRUE(FreeLibrary(data));
}
