// The text-file reader, the keyed line search, global-heap blocks and the file-existence test.
#include "kvtut32_library.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Exercises the library's calls against files that the tests write themselves and compares results
// and buffers with fixed values. The fixture runs the base set-up first and then loads the
// library, so the tests can call through kv. A test that needs a file writes it with make_file and
// passes the path built by dos. The reader tests share one order: open, read until the end is
// reported, then close the handle.
class TextFiles : public Kvtut32Test {
  protected:
    void SetUp() override {
        Kvtut32Test::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is called
        // through kv when loading failed.
        ASSERT_TRUE(kv.load());
    }
    // The file lands in the directory that dos names as C:\TEXT, so the two helpers must change
    // together.
    static void make_file(const std::string& name, const std::string& contents) {
        kvt::testing::write_root_file("c/TEXT/" + name, contents);
    }
    static std::string dos(const std::string& name) { return "C:\\TEXT\\" + name; }
};

TEST_F(TextFiles, GetcSkipsCarriageReturnsAndWidensHighBytes) {
    make_file("bytes.txt", "a\r\nb\x80\xff\r");
    HGLOBAL reader = kv.FileOpenKVT(dos("bytes.txt").c_str(), OF_READ);
    ASSERT_NE(reader, nullptr);
    // Both carriage returns vanish, even the one that is the last byte. High bytes are
    // sign-extended and cut to 16 bits: 0x80 gives 65408 and 0xff gives 65535, which keeps 0xff
    // distinct from the end value -1.
    for (int expected : {int('a'), int('\n'), int('b'), 65280 + 0x80, 65280 + 0xff, -1, -1})
        EXPECT_EQ(kv.FileGetcKVT(reader), expected);
    kv.FileCloseKVT(reader);
}

TEST_F(TextFiles, GetsGivesLinesAndNullAtTheEnd) {
    make_file("lines.txt", "one\r\ntwo\n\nlast");
    HGLOBAL reader = kv.FileOpenKVT(dos("lines.txt").c_str(), OF_READ);
    ASSERT_NE(reader, nullptr);
    std::array<char, 16> line{};
    for (const char* expected : {"one", "two", ""}) {
        EXPECT_EQ(kv.FileGetsKVT(line.data(), line.size(), reader), line.data());
        EXPECT_STREQ(line.data(), expected);
    }
    EXPECT_EQ(kv.FileGetsKVT(line.data(), line.size(), reader), nullptr)
        << "a last line without line feed ends the file";
    EXPECT_STREQ(line.data(), "last");
    EXPECT_EQ(kv.FileGetsKVT(line.data(), line.size(), reader), nullptr);
    // A further call at the end empties the buffer, which tells the real end from the null that
    // came with "last".
    EXPECT_STREQ(line.data(), "");
    kv.FileCloseKVT(reader);
}

TEST_F(TextFiles, LongLinesContinueWithoutLosingBytes) {
    make_file("long.txt", "abcdefgh\nxy\n");
    HGLOBAL reader = kv.FileOpenKVT(dos("long.txt").c_str(), OF_READ);
    std::array<char, 4> line;
    std::vector<std::string> chunks;
    while (kv.FileGetsKVT(line.data(), line.size(), reader)) chunks.emplace_back(line.data());
    // Four bytes hold three characters and the terminator. With abc stored, d is read and put back
    // for the next call, and likewise g after def. The line feed then ends gh.
    EXPECT_EQ(chunks, (std::vector<std::string>{"abc", "def", "gh", "xy"}));
    kv.FileCloseKVT(reader);
}

TEST_F(TextFiles, ReadsAcrossBufferRefills) {
    std::string contents;
    // The lines total 2890 bytes, so the 512-byte buffer has to be filled six times.
    for (int i = 0; i < 300; ++i) contents += "line " + std::to_string(i) + "\r\n";
    make_file("many.txt", contents);
    HGLOBAL reader = kv.FileOpenKVT(dos("many.txt").c_str(), OF_READ);
    std::array<char, 32> line;
    std::string read;
    while (kv.FileGetsKVT(line.data(), line.size(), reader))
        read += std::string(line.data()) + "\r\n";
    EXPECT_EQ(read, contents);
    kv.FileCloseKVT(reader);
}

TEST_F(TextFiles, MissingFileReportsTheEndAtOnce) {
    HGLOBAL reader = kv.FileOpenKVT("C:\\TEXT\\absent.txt", OF_READ);
    ASSERT_NE(reader, nullptr);
    std::array<char, 8> line;
    // The filler shows that the failing read itself writes the terminator.
    line.fill('#');
    EXPECT_EQ(kv.FileGetcKVT(reader), -1);
    EXPECT_EQ(kv.FileGetsKVT(line.data(), line.size(), reader), nullptr);
    EXPECT_EQ(line[0], '\0');
    kv.FileCloseKVT(reader);
    kv.FileCloseKVT(nullptr);
    EXPECT_EQ(kv.FileGetcKVT(nullptr), -1);
}

TEST_F(TextFiles, SearchByKeys) {
    make_file("keys.txt", "  # comment\r\n"
                          "HOST   value here\r\n"
                          "\t\r\n"
                          "Port 23 telnet port\r\n"
                          "port 24 other\r\n"
                          "Empty\r\n" +
                              std::string(300, 'x') + "  HOST inside a long line\r\n" +
                              "name=val\r\n"
                              "final key without line feed");
    struct Case {
        const char* key1;
        const char* key2;
        const char* delimiters;
        int size;
        // Length of the value without its terminator, or -1 when nothing is delivered; a key
        // without a value gives 0.
        int expected;
        const char* value;
    };
    // Keys match in either case, and the second key passes over the "Port 23" line to reach "port
    // 24". The name and final keys lie beyond the 300-byte run, so a long line must not stop the
    // search.
    const Case cases[] = {
        {"HOST", nullptr, " ", 64, 10, "value here"},
        {"host", nullptr, " \t", 64, 10, "value here"},
        {"port", nullptr, " ", 64, 14, "23 telnet port"},
        {"PORT", "24", " ", 64, 5, "other"},
        {"port", "25", " ", 64, -1, nullptr},
        {"Empty", nullptr, " ", 64, 0, ""},
        {"NAME", nullptr, "=", 64, 3, "val"},
        {"final", nullptr, " ", 64, 21, "key without line feed"},
        {"missing", nullptr, " ", 64, -1, nullptr},
        {"HOST", nullptr, " ", 10, -1, nullptr}, // the value needs 11 bytes
    };
    for (const Case& c : cases) {
        std::array<char, 64> out{};
        EXPECT_EQ(kv.SearchForStringByKeysKVT(c.key1, c.key2, dos("keys.txt").c_str(), c.delimiters,
                                              out.data(), c.size),
                  c.expected)
            << c.key1;
        if (c.value) {
            EXPECT_STREQ(out.data(), c.value);
        }
    }
    std::array<char, 64> out{};
    EXPECT_EQ(kv.SearchForStringByKeysKVT("HOST", nullptr, "C:\\TEXT\\absent.txt", " ", out.data(),
                                          out.size()),
              -1);
}

TEST_F(TextFiles, GlobalMemoryIsZeroedLockedAndFreedByPointer) {
    auto* block = static_cast<unsigned char*>(kv.GetGlobalMemoryKVT(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(block[i], 0);
    // The caller holds only a pointer, so the handle is recovered from it to check the block's
    // size.
    HGLOBAL handle = GlobalHandle(block);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GlobalSize(handle), 100u);
    std::memset(block, 0xAB, 100);
    kv.FreeGlobalMemoryKVT(block);
    kv.FreeGlobalMemoryKVT(nullptr);
}

TEST_F(TextFiles, FileExistence) {
    make_file("here.txt", "x");
    EXPECT_EQ(kv.IsKVTFileExists(dos("here.txt").c_str()), 1);
    // Lookup ignores case as on Windows, while a directory does not count as a file.
    EXPECT_EQ(kv.IsKVTFileExists(dos("HERE.TXT").c_str()), 1);
    EXPECT_EQ(kv.IsKVTFileExists(dos("absent.txt").c_str()), 0);
    EXPECT_EQ(kv.IsKVTFileExists("C:\\TEXT"), 0);
    EXPECT_EQ(kv.IsKVTFileExists(nullptr), 0);
}

} // namespace
