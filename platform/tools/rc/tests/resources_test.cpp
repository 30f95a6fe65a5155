// The resource functions on a resource-only language library built from rctestlang.rc:
// finding, sizing and locking resources, LoadString's rules, and every binary form the
// compiler wrote, parsed back field by field.
#include "code_page.h"
#include "rctest_ids.h"
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// Names code_page_utf8 explicitly, so parsed text compares as UTF-8 whatever ANSI code page a test
// has configured.
std::string utf8(std::u16string_view text) {
    return kvt::from_utf16(text, kvt::code_page_utf8);
}

// Reads little-endian fields; running past the end is a test failure, not a crash.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8() {
        // A read at the end records a failure and yields 0 without moving at_. The zero also ends
        // a sz() loop, so a string that lacks its terminator stops at the end of the data.
        if (at_ >= bytes_.size()) {
            ADD_FAILURE() << "read past the end at offset " << at_;
            return 0;
        }
        return bytes_[at_++];
    }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    // Copies through u8(), so a length field larger than the remaining data gives failures and
    // zeros instead of an out-of-range read.
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; ++i) out.push_back(u8());
        return out;
    }
    std::string sz() {
        std::u16string text;
        while (char16_t c = char16_t(u16())) text.push_back(c);
        return utf8(text);
    }
    // An ordinal reads as "#n".
    std::string sz_or_ordinal() {
        // Peeks without consuming, because the same two bytes may be the first character of a
        // string. FF FF 80 00 reads as "#128", while a lone zero word falls through to sz() and
        // gives an empty string.
        if (at_ + 2 <= bytes_.size() && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
            u16();
            return "#" + std::to_string(u16());
        }
        return sz();
    }
    void align(size_t n) {
        while (at_ % n) u8();
    }
    size_t offset() const { return at_; }
    bool at_end() const { return at_ == bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Loads the language library afresh for each test, with the locale reset first, so a test may
// change LANG without affecting the next one that uses this fixture.
class LanguageLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        // The environment is set up before this load. LC_ALL and LC_MESSAGES rank above LANG in
        // the usual locale lookup, so they are removed to let LANG decide.
        module = LoadLibraryA("RCTESTLANG.DLL");
        ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and then there is no module to
        // free.
        if (module) FreeLibrary(module);
    }

    // Runs the whole find, load, lock and size sequence. The span views the pointer LockResource
    // returned rather than a copy, so it must not be used once TearDown has freed the module.
    std::span<const uint8_t> resource(LPCSTR type, LPCSTR name) {
        // FindResourceA takes the name before the type, the reverse of this helper and of
        // FindResourceExA.
        HRSRC found = FindResourceA(module, name, type);
        EXPECT_NE(found, nullptr) << "error " << GetLastError();
        // An empty span lets the caller go on to its own size or content checks after the failure
        // is recorded.
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module, found);
        auto* data = static_cast<const uint8_t*>(LockResource(loaded));
        EXPECT_NE(data, nullptr);
        return {data, SizeofResource(module, found)};
    }

    HMODULE module = nullptr;
};

// ---- finding resources ----------------------------------------------------------------

TEST_F(LanguageLibrary, FindsByOrdinalNumberStringAndName) {
    // The handle found by number is the reference: the other spellings must give the same handle,
    // not just some non-null one.
    HRSRC by_ordinal = FindResourceA(module, MAKEINTRESOURCE(IDD_CLASSIC), RT_DIALOG);
    ASSERT_NE(by_ordinal, nullptr);
    EXPECT_EQ(FindResourceA(module, "#100", RT_DIALOG), by_ordinal);
    // RT_DIALOG is the number 5, so a type may be spelled "#5" just as the name 100 may be spelled
    // "#100".
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(IDD_CLASSIC), "#5"), by_ordinal);
    // Lower, mixed and upper case all have to find the name, which the enumeration test below sees
    // stored as NAMEDDIALOG.
    HRSRC by_name = FindResourceA(module, "nameddialog", RT_DIALOG);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(FindResourceA(module, "NamedDialog", RT_DIALOG), by_name);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(IDR_CUSTOM), "kvtdata"), nullptr);
    EXPECT_NE(FindResourceExA(module, RT_DIALOG, "NAMEDDIALOG",
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr);
}

TEST_F(LanguageLibrary, ReportsWhatIsMissing) {
    struct Case {
        LPCSTR type;
        LPCSTR name;
        DWORD error;
    };
    // The first two rows have a type that exists and a name that doesn't; the last two lack the
    // type itself, which must be reported as a different error.
    const Case cases[] = {
        {RT_DIALOG, MAKEINTRESOURCE(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_DIALOG, "NOSUCHDIALOG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_FONT, MAKEINTRESOURCE(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"NOSUCHTYPE", MAKEINTRESOURCE(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, so that an error left by the previous row can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(FindResourceA(module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    // Dialog 100 exists, but FindResourceExA asks for one language and must not settle for
    // another. The error therefore names the language, not the resource.
    EXPECT_EQ(FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCE(IDD_CLASSIC),
                              MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
    // A made-up handle must be refused rather than followed as a pointer.
    EXPECT_EQ(LoadResource(module, HRSRC(uintptr_t(0x12345678))), nullptr);
}

TEST_F(LanguageLibrary, DataOfFilesAndInlineBlocks) {
    auto inline_data = resource(RT_RCDATA, MAKEINTRESOURCE(IDR_DATA));
    // Comparing the whole vector also fixes the size at twelve bytes, so added padding or an extra
    // terminator would fail. The bytes 0x34, 0x12 are the word 0x1234, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(inline_data.begin(), inline_data.end()),
              (std::vector<uint8_t>{1, 0, 0x34, 0x12, 0, 0, 'a', 'b', 'c', 0, 0xFF, 0xFF}));

    std::string blob = kvt::testing::read_file(RC_TEST_DATA_DIR "/blob.bin");
    for (LPCSTR type : {LPCSTR(RT_RCDATA), LPCSTR("KVTDATA")}) {
        // Comparing pointers is enough here: RT_RCDATA is a small number cast to a pointer, which
        // the address of a string literal doesn't equal.
        LPCSTR name = type == RT_RCDATA ? MAKEINTRESOURCE(IDR_BLOB) : MAKEINTRESOURCE(IDR_CUSTOM);
        auto data = resource(type, name);
        EXPECT_EQ(std::string(data.begin(), data.end()), blob);
    }
    // The type is itself a number outside the predefined RT_ values. Its single word 9 is stored
    // as the bytes 9, 0.
    auto numbered = resource(MAKEINTRESOURCE(300), MAKEINTRESOURCE(IDR_NUMBERED_TYPE));
    EXPECT_EQ(std::vector<uint8_t>(numbered.begin(), numbered.end()), (std::vector<uint8_t>{9, 0}));

    // BITMAP drops the 14-byte file header and keeps the BITMAPINFOHEADER and bits.
    std::string bmp = kvt::testing::read_file(RC_TEST_DATA_DIR "/test.bmp");
    auto bitmap = resource(RT_BITMAP, MAKEINTRESOURCE(IDB_IMAGE));
    EXPECT_EQ(std::string(bitmap.begin(), bitmap.end()), bmp.substr(14));
}

TEST_F(LanguageLibrary, EnumeratesTypesAndNames) {
    std::vector<std::string> names;
    // The callback is a plain function pointer, so the lambda can't capture; the vector's address
    // travels through the LONG_PTR parameter instead.
    auto collect = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::string>*>(param);
        // For a numbered resource the name pointer holds the number itself, so it must be tested
        // before being read as a string.
        out->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD(name))
                                            : std::string(name));
        return TRUE;
    };
    ASSERT_TRUE(EnumResourceNamesA(module, RT_DIALOG, collect, LONG_PTR(&names)));
    // The order counts as well: numbers ascending, then the name.
    EXPECT_EQ(names, (std::vector<std::string>{"#100", "#101", "NAMEDDIALOG"}));

    int types = 0;
    auto count = [](HMODULE, LPSTR, LONG_PTR param) -> BOOL {
        ++*reinterpret_cast<int*>(param);
        return TRUE;
    };
    ASSERT_TRUE(EnumResourceTypesA(module, count, LONG_PTR(&types)));
    // cursor, bitmap, icon, menu, dialog, string, accelerator, rcdata, group cursor,
    // group icon, version, 300, KVTDATA
    EXPECT_EQ(types, 13);

    // Returning FALSE ends the enumeration, and the enumerating function then fails too, with an
    // error that tells a stop by the callback from a missing type.
    auto stop = [](HMODULE, LPCSTR, LPSTR, LONG_PTR) -> BOOL { return FALSE; };
    EXPECT_FALSE(EnumResourceNamesA(module, RT_DIALOG, stop, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_ENUM_USER_STOP));
    EXPECT_FALSE(EnumResourceNamesA(module, RT_FONT, collect, LONG_PTR(&names)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// Stands outside the fixture because it frees the module halfway through; the fixture's TearDown
// would free it a second time.
TEST(ResourceHandles, DieWithTheirModule) {
    HMODULE module = LoadLibraryA("RCTESTLANG.DLL");
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(IDD_CLASSIC), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // Shows that the handle works while the module is loaded, so the zero after FreeLibrary can
    // only come from the unloading.
    EXPECT_GT(SizeofResource(module, found), 0u);
    // This must release the last reference. If another load of the library were still outstanding,
    // it would stay mapped and the checks below would fail.
    ASSERT_TRUE(FreeLibrary(module));
    SetLastError(0);
    EXPECT_EQ(SizeofResource(module, found), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LockResource(HGLOBAL(found)), nullptr);
    char buffer[16];
    EXPECT_EQ(LoadStringA(module, IDS_HELLO, buffer, sizeof buffer), 0);
}

// ---- LoadString -----------------------------------------------------------------------

struct StringCase {
    // Becomes the suffix of the test's name, so it has to be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    UINT id;
    // The size passed to LoadStringA, counted in bytes with room for the terminator; it may be
    // smaller than the real buffer, zero or negative.
    int size;
    // Bytes copied without the terminator, so one less than text.size() whenever anything is
    // written.
    int result;
    std::string text; // what the buffer holds up to and with the terminator
};

class LoadStringCases : public LanguageLibrary, public ::testing::WithParamInterface<StringCase> {};

TEST_P(LoadStringCases, CopiesTruncatesAndTerminates) {
    const StringCase& c = GetParam();
    char buffer[64];
    // The fill shows exactly how far the call wrote. For "Hello" with size 6, bytes 0 to 5 change
    // and byte 6 must still be '#'; where text is empty, byte 0 must be.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(LoadStringA(module, c.id, buffer, c.size), c.result);
    // Compares by length rather than as a C string, so the terminator and an embedded NUL are
    // checked too.
    EXPECT_EQ(std::string(buffer, c.text.size()), c.text);
    EXPECT_EQ(buffer[c.text.size()], '#') << "wrote past the terminator";
}

// Strings are stored in blocks of 16: block id / 16 + 1, slot id % 16. Id 31 is slot 15 of block
// 2, id 65535 slot 15 of block 4096, and id 200 would need block 13. The lengths are explicit
// because std::string would stop at the first NUL. With size 4, three bytes are left for text;
// "Gr" takes two and the two-byte u-umlaut no longer fits, so the result is 2.
const StringCase string_cases[] = {
    {"whole", IDS_HELLO, 64, 12, std::string("Hello, world\0", 13)},
    {"truncated", IDS_HELLO, 6, 5, std::string("Hello\0", 6)},
    {"size_one", IDS_HELLO, 1, 0, std::string("\0", 1)},
    {"escapes", IDS_QUOTES, 64, 13, std::string("Say \"hi\"\tnow\n\0", 14)},
    {"utf8", IDS_UMLAUT, 64, 15,
     std::string("Gr\xc3\xbc\xc3\x9f"
                 "e \xe2\x80\x93 \xe2\x98\xba\0",
                 16)},
    {"no_partial_character", IDS_UMLAUT, 4, 2, std::string("Gr\0", 3)},
    {"wide_literal", IDS_WIDE, 64, 8, std::string("wide \xe2\x98\xba\0", 9)},
    {"embedded_nul", IDS_EMBEDDED, 64, 3, std::string("a\0b\0", 4)},
    {"concatenated_last_of_block", IDS_LAST_IN_BLOCK, 64, 22,
     std::string("sixteenth of the block\0", 23)},
    {"highest_id", IDS_HIGH, 64, 4, std::string("high\0", 5)},
    // No text: the buffer is left as it is.
    {"empty_slot", IDS_EMPTY_SLOT, 64, 0, ""},
    {"no_block", IDS_NO_BLOCK, 64, 0, ""},
    {"size_zero", IDS_HELLO, 0, 0, ""},
    {"size_negative", IDS_HELLO, -1, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, LoadStringCases, ::testing::ValuesIn(string_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageLibrary, LoadStringErrors) {
    char buffer[8] = "keep";
    SetLastError(0);
    // A zero size is refused even though the string exists.
    EXPECT_EQ(LoadStringA(module, IDS_HELLO, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadStringA(module, IDS_NO_BLOCK, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Id 0x10001 must not be cut to 16 bits, which would turn it into IDS_HELLO and find a string.
    EXPECT_EQ(LoadStringA(module, 0x10000 + IDS_HELLO, buffer, sizeof buffer), 0);
    // One check covers all three calls: none of the failures may touch the buffer.
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(LanguageLibrary, StringsFollowTheUsersLanguage) {
    char buffer[64];
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    // Five kana of three bytes each give 15. LANG changed after the library was loaded, so the
    // language has to be looked up at the time of the call.
    ASSERT_EQ(LoadStringA(module, IDS_HELLO, buffer, sizeof buffer), 15);
    EXPECT_STREQ(buffer, "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf");
    // The language picks a whole block of 16: the Japanese block has no string 2, and the
    // English one is not consulted for it.
    std::strcpy(buffer, "keep");
    // Ids 1 and 2 share block 1, so choosing the Japanese block for the first also decides the
    // second.
    EXPECT_EQ(LoadStringA(module, IDS_QUOTES, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadStringA(module, IDS_HIGH, buffer, sizeof buffer), 4);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // With a German locale the lookup falls back to the English text instead of failing.
    ASSERT_EQ(LoadStringA(module, IDS_HELLO, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "Hello, world");
    // A string resource is named by its block number, not by a string id: 1 is the block that
    // holds ids 0 to 15. Asking by language shows that both versions exist as separate resources.
    HRSRC japanese = FindResourceExA(module, RT_STRING, MAKEINTRESOURCE(1),
                                     MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    HRSRC english = FindResourceExA(module, RT_STRING, MAKEINTRESOURCE(1),
                                    MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(japanese, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(japanese, english);
}

TEST_F(LanguageLibrary, StringsConvertToTheAnsiCodePage) {
    // The setting is read from platform.ini, so writing the file has no effect on the running
    // process until the reload.
    auto set_ansi_code_page = [](const char* number) {
        kvt::testing::write_root_file("platform.ini",
                                      std::string("[CodePages]\nANSI=") + number + "\n");
        kvt::reload_platform_settings();
    };
    set_ansi_code_page("1252");
    // Puts the code page back to UTF-8 from a destructor, so that it also happens when an ASSERT
    // leaves the test early. Otherwise later tests in the same process would convert to 1252.
    struct Restore {
        // A reference suffices because the lambda is declared first and so outlives this object.
        decltype(set_ansi_code_page)& set;
        ~Restore() { set("65001"); }
    } restore{set_ansi_code_page};
    char buffer[64];
    // "Grüße – ☺": the dash exists in 1252 (0x96), the smiley does not.
    ASSERT_EQ(LoadStringA(module, IDS_UMLAUT, buffer, sizeof buffer), 9);
    // The literal is split after \xdf because the following 'e' would otherwise be read as another
    // hex digit of the escape.
    EXPECT_STREQ(buffer, "Gr\xfc\xdf"
                         "e \x96 ?");
    // Size 4 now holds three characters, since the u-umlaut is one byte in 1252; in UTF-8 the same
    // size stops after "Gr".
    EXPECT_EQ(LoadStringA(module, IDS_UMLAUT, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Gr\xfc");
}

// ---- dialogs --------------------------------------------------------------------------

struct Item {
    // Classic templates have no help id, so it stays 0 for their items.
    uint32_t help_id, ex_style, style;
    int16_t x, y, cx, cy;
    // Two bytes wide in a classic template and four in an extended one, so an id of -1 shows as
    // 0xFFFF or 0xFFFFFFFF.
    uint32_t id;
    // Either may be an ordinal, kept as "#n": "#128" is the button class 0x80.
    std::string window_class, text;
    std::vector<uint8_t> data;
    // The defaulted comparison picks up new fields by itself, but operator<< below has to be
    // extended by hand to show them.
    bool operator==(const Item&) const = default;
};

struct DialogHeader {
    bool extended;
    uint32_t help_id, ex_style, style;
    int16_t x, y, cx, cy;
    std::string menu, window_class, caption;
    // The size and face are present only when the style has DS_SETFONT, and weight, italic and
    // charset only when the template is extended too. Absent fields keep their zeros.
    uint16_t point_size, weight;
    uint8_t italic, charset;
    std::string face;
    bool operator==(const DialogHeader&) const = default;
};

// Lets a failed EXPECT_EQ print readable fields. Data is shown by size alone, so two items that
// differ just in those bytes print alike.
std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << "{help " << i.help_id << " ex 0x" << std::hex << i.ex_style << " style 0x"
               << i.style << std::dec << " " << i.x << "," << i.y << "," << i.cx << "," << i.cy
               << " id " << i.id << " class " << i.window_class << " text '" << i.text << "' data "
               << i.data.size() << "}";
}
std::ostream& operator<<(std::ostream& out, const DialogHeader& d) {
    // italic and charset are cast to int because a uint8_t would be printed as a character.
    return out << "{ex " << d.extended << " help " << d.help_id << " exstyle 0x" << std::hex
               << d.ex_style << " style 0x" << d.style << std::dec << " " << d.x << "," << d.y
               << "," << d.cx << "," << d.cy << " menu '" << d.menu << "' class '" << d.window_class
               << "' caption '" << d.caption << "' font " << d.point_size << "/" << d.weight << "/"
               << int(d.italic) << "/" << int(d.charset) << " '" << d.face << "'}";
}

// The style bit that decides whether font fields follow the caption; reading them without it would
// shift everything after.
constexpr uint32_t ds_setfont = 0x40;

// Reads either dialog format into the same structures: fixed header, menu, class, caption,
// optional font, then the items. The fields have no tags, so each one must be read in exactly this
// order for the next to line up.
std::pair<DialogHeader, std::vector<Item>> parse_dialog(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    DialogHeader d{};
    // An extended template opens with the word 1 and then 0xFFFF. A classic one starts directly
    // with its style, so these four bytes are enough to tell them apart; the size test keeps the
    // peek inside short data.
    d.extended =
        bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (d.extended) {
        // Skips the version and signature words just tested.
        r.u32();
        d.help_id = r.u32();
        d.ex_style = r.u32();
        d.style = r.u32();
    } else {
        // The classic format puts the style before the extended style; the extended format has
        // them the other way round.
        d.style = r.u32();
        d.ex_style = r.u32();
    }
    uint16_t count = r.u16();
    // Positions and sizes are signed 16-bit values, so 0xFFFF has to become -1.
    d.x = int16_t(r.u16());
    d.y = int16_t(r.u16());
    d.cx = int16_t(r.u16());
    d.cy = int16_t(r.u16());
    d.menu = r.sz_or_ordinal();
    d.window_class = r.sz_or_ordinal();
    d.caption = r.sz();
    if (d.style & ds_setfont) {
        d.point_size = r.u16();
        if (d.extended) {
            d.weight = r.u16();
            d.italic = r.u8();
            d.charset = r.u8();
        }
        d.face = r.sz();
    }
    std::vector<Item> items;
    for (uint16_t i = 0; i < count; ++i) {
        // Each item starts at a multiple of four from the start of the template. Aligning before
        // an item, not after it, means that no padding is expected behind the last one.
        r.align(4);
        Item item{};
        if (d.extended) {
            item.help_id = r.u32();
            item.ex_style = r.u32();
            item.style = r.u32();
        } else {
            item.style = r.u32();
            item.ex_style = r.u32();
        }
        item.x = int16_t(r.u16());
        item.y = int16_t(r.u16());
        item.cx = int16_t(r.u16());
        item.cy = int16_t(r.u16());
        item.id = d.extended ? r.u32() : r.u16();
        item.window_class = r.sz_or_ordinal();
        item.text = r.sz_or_ordinal();
        // A word gives the number of creation data bytes that follow; for most items here it is 0.
        item.data = r.bytes(r.u16());
        items.push_back(item);
    }
    // Leftover bytes would mean a wrong item count or a field read with the wrong width.
    EXPECT_TRUE(r.at_end()) << "bytes after the last item: " << bytes.size() - r.offset();
    return {d, items};
}

TEST_F(LanguageLibrary, DialogTemplateParsesBack) {
    auto [header, items] = parse_dialog(resource(RT_DIALOG, MAKEINTRESOURCE(IDD_CLASSIC)));
    // DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, and DS_SETFONT for the FONT.
    EXPECT_EQ(header, (DialogHeader{false, 0, 0, 0x80C800C0, 10, 20, 200, 100, "#200", "",
                                    "Classic", 8, 0, 0, 0, "Helv"}));
    // WS_CHILD | WS_VISIBLE and each statement's defaults; classes 0x80 button, 0x81 edit,
    // 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box.
    const std::vector<Item> expected = {
        {0, 0, 0x50020000, 5, 5, 40, 8, 0xFFFF, "#130", "&Name:", {}},
        {0, 0, 0x50810080, 50, 5, 100, 12, IDC_NAME, "#129", "", {}},
        {0, 0, 0x50010001, 5, 80, 50, 14, 1, "#128", "OK", {}},
        {0, 0, 0x50000000, 60, 80, 50, 14, 2, "#128", "Cancel", {}},
        {0, 0, 0x50010003, 5, 30, 60, 10, IDC_CHECK, "#128", "Check", {}},
        {0, 0, 0x50000007, 2, 25, 100, 40, 0xFFFF, "#128", "Group", {}},
        {0, 0, 0x50A00003, 120, 20, 70, 50, IDC_LIST, "#131", "", {}},
        {0, 0, 0x50010003, 120, 70, 70, 50, IDC_COMBO, "#133", "", {}},
        {0, 0, 0x50000000, 5, 70, 100, 8, IDC_SCROLL, "#132", "", {}},
        {0, 0, 0x50000003, 170, 5, 0, 0, IDC_ICON, "#130", "#1", {}},
        {0, 0, 0x50800000, 5, 45, 30, 10, IDC_CUSTOM, "KvtCustom", "Custom", {}},
        {0, 0x200, 0x50010009, 40, 45, 30, 10, IDC_RADIO, "#128", "", {}},
    };
    // Must be fatal, because the loop below indexes both vectors by the same count.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], expected[i]) << "item " << i;
}

TEST_F(LanguageLibrary, ExtendedDialogTemplateParsesBack) {
    auto [header, items] = parse_dialog(resource(RT_DIALOG, MAKEINTRESOURCE(IDD_EXTENDED)));
    // NOT WS_SYSMENU clears it; CAPTION adds WS_CAPTION, FONT DS_SETFONT.
    EXPECT_EQ(header, (DialogHeader{true, 77, 0x80, 0x80C000C0, 0, 0, 180, 90, "", "KvtDialogClass",
                                    "Extended \xe2\x98\xba", 9, 700, 1, 0, "MS Shell Dlg"}));
    // The custom control carries four bytes of creation data: the word 0x1234, low byte first,
    // then the characters a and b.
    const std::vector<Item> expected = {
        {1234, 0x20000, 0x50020082, 1, 2, 3, 4, 0xFFFFFFFF, "#130", "Right", {}},
        {0, 0, 0x50030009, 5, 20, 60, 10, IDC_RADIO, "#128", "R&adio", {}},
        {99, 0, 0x50000000, 5, 40, 30, 10, IDC_CUSTOM, "KvtCustom", "data", {0x34, 0x12, 'a', 'b'}},
        // CBS_DROPDOWN replaces the default CBS_SIMPLE: ORed, the two would make a list with no
        // edit field (CBS_DROPDOWNLIST).
        {0, 0, 0x50210002, 5, 60, 60, 50, IDC_DROPDOWN, "#133", "", {}},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], expected[i]) << "item " << i;

    // This dialog has neither DS_SETFONT nor any items, so the parser has to finish straight after
    // the caption.
    auto [named, none] = parse_dialog(resource(RT_DIALOG, "NAMEDDIALOG"));
    EXPECT_EQ(named.style, 0x80880000u); // WS_POPUP | WS_BORDER | WS_SYSMENU
    EXPECT_TRUE(none.empty());
}

// ---- menus and accelerators -----------------------------------------------------------

struct MenuLine {
    // The menu tree is flattened: a popup's children follow it with a depth one greater.
    int depth;
    // For an extended menu, flags combines the item's type in the low word with its resinfo in the
    // high word.
    uint32_t flags, id;
    std::string text;
    uint32_t state = 0, help_id = 0;
    bool operator==(const MenuLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MenuLine& m) {
    return out << "{" << m.depth << " flags 0x" << std::hex << m.flags << " state 0x" << m.state
               << std::dec << " id " << m.id << " '" << m.text << "' help " << m.help_id << "}";
}

// Reads one level of a classic menu and calls itself for each popup. The level has no count; it
// ends at the item flagged 0x80.
void read_menu_level(Reader& r, int depth, std::vector<MenuLine>& out) {
    // The limit ends the loop if no end flag turns up, since reads past the end give zeros and
    // would continue it forever.
    for (int guard = 0; guard < 100; ++guard) {
        uint16_t flags = r.u16();
        bool popup = flags & 0x10;
        // A popup has no id word in this format; its text follows the flags directly.
        uint32_t id = popup ? 0 : r.u16();
        out.push_back({depth, flags, id, r.sz()});
        if (popup) read_menu_level(r, depth + 1, out);
        // Tested after the recursion because a popup can itself be the last item, as "&Help" is,
        // and its children still have to be read.
        if (flags & 0x80) return;
    }
}

// The extended counterpart: every item has a type, state and id, popups included, and resinfo bits
// 1 and 0x80 take the place of the popup and end flags.
void read_menuex_level(Reader& r, int depth, std::vector<MenuLine>& out) {
    for (int guard = 0; guard < 100; ++guard) {
        r.align(4);
        MenuLine line{depth, 0, 0, ""};
        line.flags = r.u32(); // type
        line.state = r.u32();
        line.id = r.u32();
        uint16_t resinfo = r.u16();
        line.text = r.sz();
        // The text is padded to four bytes whether or not a help id follows; only popups have one.
        r.align(4);
        if (resinfo & 1) line.help_id = r.u32();
        // The type bits used here fit in the low word, which leaves the high word for resinfo. The
        // last item, with type 0x4000 and resinfo 0x80, becomes 0x804000.
        line.flags |= uint32_t(resinfo) << 16;
        out.push_back(line);
        if (resinfo & 1) read_menuex_level(r, depth + 1, out);
        if (resinfo & 0x80) return;
    }
}

TEST_F(LanguageLibrary, MenuTemplatesParseBack) {
    auto bytes = resource(RT_MENU, MAKEINTRESOURCE(IDR_MAIN));
    Reader r(bytes);
    EXPECT_EQ(r.u16(), 0); // version
    EXPECT_EQ(r.u16(), 0); // header size
    // Flags add up: "&Help" has 0x4090, that is help 0x4000, end 0x80 and popup 0x10; "&About" has
    // 0xC8, end 0x80, menu break 0x40 and checked 8. The separator reads as flags 0, id 0 and no
    // text.
    std::vector<MenuLine> lines;
    read_menu_level(r, 0, lines);
    EXPECT_TRUE(r.at_end());
    // MF_POPUP 0x10, MF_END 0x80, MF_GRAYED 1, MF_CHECKED 8, MF_MENUBREAK 0x40, MF_HELP 0x4000.
    EXPECT_EQ(lines, (std::vector<MenuLine>{
                         {0, 0x10, 0, "&File"},
                         {1, 0, IDM_OPEN, "&Open...\tCtrl+O"},
                         {1, 0, 0, ""},
                         {1, 0x81, IDM_EXIT, "E&xit"},
                         {0, 0x4090, 0, "&Help"},
                         {1, 0xC8, IDM_ABOUT, "&About"},
                     }));

    auto ex_bytes = resource(RT_MENU, MAKEINTRESOURCE(IDR_MAINEX));
    Reader ex(ex_bytes);
    EXPECT_EQ(ex.u16(), 1); // version
    // Counted from the end of this field, so it skips the four-byte help id read next and puts the
    // first item at byte 8.
    EXPECT_EQ(ex.u16(), 4); // offset to the items
    EXPECT_EQ(ex.u32(), 0u);
    std::vector<MenuLine> ex_lines;
    read_menuex_level(ex, 0, ex_lines);
    EXPECT_TRUE(ex.at_end());
    // Type in the low word, the resinfo bits (1 popup, 0x80 last) in the high word.
    EXPECT_EQ(ex_lines, (std::vector<MenuLine>{
                            {0, 0x10000, 200, "&File", 0, 55},
                            {1, 0, IDM_OPEN, "&Open", 0x1000, 0},
                            {1, 0x800, 0, "", 0, 0},
                            {1, 0x800000, IDM_EXIT, "E&xit", 0, 0},
                            {0, 0x804000, IDM_ABOUT, "&Help", 0, 0},
                        }));
}

TEST_F(LanguageLibrary, AcceleratorTableParsesBack) {
    auto bytes = resource(RT_ACCELERATOR, MAKEINTRESOURCE(IDR_ACCEL));
    // Five entries of four words each. The fourth word is padding, checked to be zero below.
    ASSERT_EQ(bytes.size(), 5u * 8);
    Reader r(bytes);
    struct Entry {
        uint16_t flags, key, command;
    };
    // FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8, FALT 0x10, last entry 0x80.
    const Entry expected[] = {
        {0x00, 0x0F, IDM_OPEN},  {0x10, 'a', IDM_ABOUT}, {0x0D, 'X', IDM_EXIT},
        {0x03, 0x70, IDM_ABOUT}, {0x80, 65, IDM_OPEN},
    };
    // Flags 0x0D combine FVIRTKEY 1, FSHIFT 4 and FCONTROL 8. The first entry has no flags at all:
    // its key 0x0F is the character code of Ctrl+O. The last one has just the end mark 0x80.
    for (const Entry& e : expected) {
        EXPECT_EQ(r.u16(), e.flags);
        EXPECT_EQ(r.u16(), e.key);
        EXPECT_EQ(r.u16(), e.command);
        EXPECT_EQ(r.u16(), 0);
    }
}

// ---- version information --------------------------------------------------------------

struct VersionNode {
    // Type 1 marks text, whose value_length counts UTF-16 characters; for type 0 it counts bytes.
    uint16_t value_length, type;
    std::string key;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

// Reads a node and, recursively, its children. The stored length covers header, key, value and
// children, so it alone says where the children stop.
VersionNode read_version_node(Reader& r) {
    r.align(4);
    // Taken after the alignment, because the length doesn't include the padding in front of the
    // node.
    size_t start = r.offset();
    VersionNode node;
    uint16_t length = r.u16();
    node.value_length = r.u16();
    node.type = r.u16();
    node.key = r.sz();
    r.align(4);
    // CompanyName has a value_length of 13, which means 26 bytes.
    node.value = r.bytes(node.type == 1 ? node.value_length * 2 : node.value_length);
    for (int guard = 0; guard < 50 && r.offset() < start + length; ++guard) {
        r.align(4);
        node.children.push_back(read_version_node(r));
    }
    // The children have to fill the node exactly; a child that runs over its parent's end shows up
    // here.
    EXPECT_EQ(r.offset(), start + length) << node.key;
    return node;
}

TEST_F(LanguageLibrary, VersionInformationParsesBack) {
    auto bytes = resource(RT_VERSION, MAKEINTRESOURCE(1));
    // The smallest root with a fixed block: 6 bytes of header and 32 of key make 38, padding
    // brings that to 40, and the value adds 52.
    ASSERT_GE(bytes.size(), 92u);
    Reader r(bytes);
    VersionNode root = read_version_node(r);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(uint16_t(bytes[0] | (bytes[1] << 8)), bytes.size());
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0);
    ASSERT_EQ(root.value_length, 52);
    Reader fixed(root.value);
    const uint32_t expected_fixed[] = {0xFEEF04BD, 0x00010000, 0x00010002, 0x00030004, 0x00050006,
                                       0x00070008, 0x3F,       0x2,        0x40004,    0x2,
                                       0,          0,          0};
    for (uint32_t v : expected_fixed) EXPECT_EQ(fixed.u32(), v);

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& strings = root.children[0];
    EXPECT_EQ(strings.key, "StringFileInfo");
    EXPECT_EQ(strings.type, 1);
    EXPECT_EQ(strings.value_length, 0);
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode& table = strings.children[0];
    // The key is language and code page in hex: 0x0409 is US English and 0x04E4 is 1252.
    EXPECT_EQ(table.key, "040904E4");
    ASSERT_EQ(table.children.size(), 2u);
    const VersionNode& company = table.children[0];
    EXPECT_EQ(company.key, "CompanyName");
    EXPECT_EQ(company.type, 1);
    EXPECT_EQ(company.value_length, 13); // characters with the terminator
    Reader company_text(company.value);
    EXPECT_EQ(company_text.sz(), "Test Company");
    EXPECT_EQ(table.children[1].key, "FileVersion");

    const VersionNode& vars = root.children[1];
    EXPECT_EQ(vars.key, "VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    const VersionNode& translation = vars.children[0];
    EXPECT_EQ(translation.key, "Translation");
    EXPECT_EQ(translation.type, 0);
    // The same pair as in the table's key, here as two little-endian words.
    EXPECT_EQ(translation.value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));
}

// ---- icons and cursors ----------------------------------------------------------------

TEST_F(LanguageLibrary, IconFileSplitsIntoImagesAndAGroup) {
    std::string file = kvt::testing::read_file(RC_TEST_DATA_DIR "/test.ico");
    auto group = resource(RT_GROUP_ICON, MAKEINTRESOURCE(IDI_APP));
    // A header of 6 bytes and 14 for each of the two images. An entry in the .ico file has 16,
    // because it ends in a four-byte file offset where the group has a two-byte ordinal.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    Reader r(group);
    EXPECT_EQ(r.u16(), 0);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 2);
    struct Expected {
        uint8_t width;
        uint16_t planes, bits;
        // Image data starts after the 6-byte header and two 16-byte entries, at 38. The first
        // image takes 40 bytes of header, 16 * 16 * 4 = 1024 of pixels and 16 * 4 = 64 of mask, so
        // the second starts at 1166.
        size_t file_offset;
    };
    // The second image's directory entry leaves planes and bits at 0: they come from its
    // BITMAPINFOHEADER.
    const Expected images[] = {{16, 1, 32, 6 + 32},
                               {32, 1, 32, 6 + 32 + 40 + 16 * 16 * 4 + 16 * 4}};
    for (const Expected& e : images) {
        EXPECT_EQ(r.u8(), e.width);
        EXPECT_EQ(r.u8(), e.width);
        EXPECT_EQ(r.u8(), 0); // colours
        EXPECT_EQ(r.u8(), 0);
        EXPECT_EQ(r.u16(), e.planes);
        EXPECT_EQ(r.u16(), e.bits);
        uint32_t size = r.u32();
        // Links the group entry to its image: each image is a separate RT_ICON resource with this
        // number.
        uint16_t ordinal = r.u16();
        auto image = resource(RT_ICON, MAKEINTRESOURCE(ordinal));
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(std::string(image.begin(), image.end()), file.substr(e.file_offset, size));
    }
}

TEST_F(LanguageLibrary, CursorFileKeepsItsHotSpot) {
    std::string file = kvt::testing::read_file(RC_TEST_DATA_DIR "/test.cur");
    auto group = resource(RT_GROUP_CURSOR, MAKEINTRESOURCE(IDC_POINTER));
    ASSERT_EQ(group.size(), 6u + 14);
    Reader r(group);
    EXPECT_EQ(r.u16(), 0);
    // Type 2 marks a cursor group, where the icon group has 1.
    EXPECT_EQ(r.u16(), 2);
    EXPECT_EQ(r.u16(), 1);
    // Width and height are words here, unlike the single bytes of an icon entry.
    EXPECT_EQ(r.u16(), 32); // width
    EXPECT_EQ(r.u16(), 64); // height of both masks
    EXPECT_EQ(r.u16(), 1);  // planes
    EXPECT_EQ(r.u16(), 1);  // bits
    // Includes the four bytes of hot spot that precede the image in the resource.
    uint32_t size = r.u32();
    uint16_t ordinal = r.u16();
    auto image = resource(RT_CURSOR, MAKEINTRESOURCE(ordinal));
    ASSERT_EQ(image.size(), size);
    Reader cursor(image);
    EXPECT_EQ(cursor.u16(), 5); // hot spot
    EXPECT_EQ(cursor.u16(), 7);
    // The image follows the hot spot unchanged. In the file it starts at 22, after the 6-byte
    // header and one 16-byte entry, and runs to the end.
    EXPECT_EQ(std::string(image.begin() + 4, image.end()), file.substr(6 + 16));
}

} // namespace
