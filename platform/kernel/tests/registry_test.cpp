// The registry stand-in: keys and values round trip through the file, sizes and
// ERROR_MORE_DATA follow Win32, missing keys and values are reported, names of any shape
// survive, and a damaged file is read without harm.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test parks its main key in key_, so TearDown closes it even when an ASSERT ends the test
// early. Other handles are closed by the test that opened them.
class Registry : public ::testing::Test {
  protected:
    void TearDown() override {
        if (key_) RegCloseKey(key_);
    }
    // Uses EXPECT because ASSERT only compiles in functions returning void; after a failure the
    // test therefore goes on with whatever key holds. An existing key is opened just as well, and
    // the disposition that would tell the two apart is dropped. The caller must close the result.
    HKEY create(const char* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }
    HKEY key_ = nullptr;
};

TEST_F(Registry, ValuesRoundTripWithTheirTypes) {
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\App", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key_, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));

    const char text[] = "hello";
    DWORD number = 0xDEADBEEF;
    // Holds a zero byte, an equals sign and a newline, which would be misread if they reached a
    // line-based file unencoded.
    const BYTE blob[] = {0, 1, 0xFF, '=', '\n'};
    // The literal's own terminator serves as the empty string that ends the list: 3+1+3+1 bytes
    // plus that one make sizeof 9.
    const char multi[] = "one\0two\0";
    ASSERT_EQ(
        RegSetValueExA(key_, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key_, "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_SUCCESS);
    // The spaces at both ends and the characters = [ ; ] all mean something in INI syntax, so the
    // name only survives if it is escaped.
    ASSERT_EQ(RegSetValueExA(key_, " odd=name[;] ", 0, REG_BINARY, blob, sizeof blob),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key_, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                             sizeof multi),
              ERROR_SUCCESS);
    // A null name sets the key's default value, which is queried below as "". The 4 bytes are
    // three characters and the terminator.
    ASSERT_EQ(
        RegSetValueExA(key_, nullptr, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%X%"), 4),
        ERROR_SUCCESS);

    // Names differ in case from those set, since lookup must ignore it. Data is built with
    // explicit lengths because a plain C string would stop at the first zero byte.
    struct Expect {
        const char* name;
        DWORD type;
        std::string data;
    } expected[] = {
        {"TEXT", REG_SZ, std::string(text, sizeof text)},
        {"number", REG_DWORD, std::string(reinterpret_cast<char*>(&number), 4)},
        {" odd=name[;] ", REG_BINARY,
         std::string(reinterpret_cast<const char*>(blob), sizeof blob)},
        {"Multi", REG_MULTI_SZ, std::string(multi, sizeof multi)},
        {"", REG_EXPAND_SZ, std::string("%X%", 4)},
    };
    HKEY reopened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TEST\\app", 0, KEY_READ, &reopened),
              ERROR_SUCCESS);
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        DWORD type = 0, size = 0;
        // With no buffer the call reports just type and size.
        ASSERT_EQ(RegQueryValueExA(reopened, e.name, nullptr, &type, nullptr, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(size, e.data.size());
        BYTE buffer[32] = {};
        // size is both input and output: the query above left the data size in it, so it must be
        // set back to the capacity.
        size = sizeof buffer;
        ASSERT_EQ(RegQueryValueExA(reopened, e.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), e.data);
    }

    // Values are listed in the order they were set.
    char name[32];
    DWORD name_length = sizeof name;
    DWORD type = 0;
    // Index 2 is the third value set. The length that comes back leaves out the terminator, hence
    // 13 for this name, whereas data sizes of strings include it.
    ASSERT_EQ(RegEnumValueA(reopened, 2, name, &name_length, nullptr, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, " odd=name[;] ");
    EXPECT_EQ(name_length, 13u);
    name_length = sizeof name;
    // Five values were set, the default one included, so index 4 is the last.
    EXPECT_EQ(RegEnumValueA(reopened, 5, name, &name_length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(reopened);
}

TEST_F(Registry, SmallBuffersGetMoreDataAndTheSize) {
    key_ = create("Software\\Sizes");
    const char text[] = "0123456789";
    ASSERT_EQ(
        RegSetValueExA(key_, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
        ERROR_SUCCESS);
    BYTE buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Offers 4 bytes for a value of 11, ten digits and the terminator; the failed call must still
    // report the full 11.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key_, "V", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(buffer[4], '#'); // nothing beyond what the caller offered
    // A buffer without a size is refused, as its capacity is unknown.
    EXPECT_EQ(RegQueryValueExA(key_, "V", nullptr, nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);

    HKEY child = create("Software\\Sizes\\LongChildName");
    // Closing the handle leaves the key in place, so it can still be enumerated.
    RegCloseKey(child);
    char name[8];
    EXPECT_EQ(RegEnumKeyA(key_, 0, name, sizeof name), ERROR_MORE_DATA);
    char big[32];
    EXPECT_EQ(RegEnumKeyA(key_, 0, big, sizeof big), ERROR_SUCCESS);
    EXPECT_STREQ(big, "LongChildName");
    // Must run before RegSetValueA below, which creates the subkey Sub and would give index 1 an
    // entry.
    EXPECT_EQ(RegEnumKeyA(key_, 1, big, sizeof big), ERROR_NO_MORE_ITEMS);

    char value[4];
    LONG length = sizeof value;
    // The size argument of 0 does not matter for REG_SZ here: the string's own length is used, so
    // 12 characters and the terminator give the 13 expected below.
    ASSERT_EQ(RegSetValueA(key_, "Sub", REG_SZ, "default text", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueA(key_, "Sub", value, &length), ERROR_MORE_DATA);
    EXPECT_EQ(length, 13);
    char whole[32];
    length = sizeof whole;
    EXPECT_EQ(RegQueryValueA(key_, "Sub", whole, &length), ERROR_SUCCESS);
    EXPECT_STREQ(whole, "default text");
}

TEST_F(Registry, MissingKeysValuesAndBadHandles) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // A leading backslash makes the path malformed, which is reported differently from a key that
    // does not exist.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "\\Software", &key), ERROR_BAD_PATHNAME);
    key_ = create("Software\\Present");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key_, "absent", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key_, "absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t(0x1234))), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(uintptr_t(0x1234)), "x", nullptr, nullptr,
                               nullptr, &size),
              ERROR_INVALID_HANDLE);

    // As on NT, a key with subkeys stays; a deleted key's handle says so.
    HKEY child = create("Software\\Present\\Child");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Present"), ERROR_ACCESS_DENIED);
    // Deletes the key while child is still open on it, which sets up the ERROR_KEY_DELETED check.
    // The stale handle still has to be closed.
    EXPECT_EQ(RegDeleteKeyA(key_, "Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_KEY_DELETED);
    RegCloseKey(child);
    EXPECT_EQ(RegDeleteKeyA(key_, "Child"), ERROR_FILE_NOT_FOUND);
    // Succeeds now that the subkey is gone, even though key_ is still open; TearDown closes it
    // afterwards.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Present"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Present", &key), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFile, FirstStartKnowsTheOwnerAndADamagedFileIsHarmless) {
    HKEY key = nullptr;
    // Nothing in this test creates the key, so it has to be there from the start.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    char owner[128];
    DWORD size = sizeof owner;
    EXPECT_EQ(RegQueryValueExA(key, "RegisteredOwner", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(owner), &size),
              ERROR_SUCCESS);
    // The size counts the terminator, so more than 1 means the name is not empty.
    EXPECT_GT(size, 1u);
    RegCloseKey(key);

    // Replaces the whole file after the registry has been used, so the next open has to see the
    // new text. NoType has no type prefix, 0G is no hex byte, Short has two digits where a dword
    // takes eight, and the last line has no equals sign. Good is 0x2A, or 2*16+10 = 42.
    kvt::testing::write_root_file("registry.ini", "[HKEY_CURRENT_USER\\Bad]\r\n"
                                                  "NoType=just text\r\n"
                                                  "BadHex=hex(3):0G,11\r\n"
                                                  "Short=dword:12\r\n"
                                                  "Good=dword:0000002A\r\n"
                                                  "\x01\x02garbage\r\n");
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Bad", &key), ERROR_SUCCESS);
    DWORD value = 0;
    size = sizeof value;
    EXPECT_EQ(
        RegQueryValueExA(key, "Good", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
    // Malformed values count as absent, rather than being returned empty or half decoded.
    for (const char* name : {"NoType", "BadHex", "Short"})
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size),
                  ERROR_FILE_NOT_FOUND)
            << name;
    char name[32];
    DWORD length = sizeof name;
    // Good is the fourth line under its key yet has index 0, so skipped lines take up no place in
    // the enumeration.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Good");
    RegCloseKey(key);
}

} // namespace
