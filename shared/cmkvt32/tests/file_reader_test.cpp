// The byte and line reader: line ends, carriage returns, the buffer limit, NUL bytes and the end.
#include "cmkvt32_library.h"

namespace {

// Reads small files through the byte and line readers and checks both the stored text and the
// returned count. A test calls open_with() once, and each read then goes on from where the shared
// handle stands. TearDown closes that handle before the base class cleans up.
class FileReader : public Cmkvt32Test {
  protected:
    HFILE open_with(const std::string& contents) {
        kvt::testing::write_root_file("c/lines.txt", contents);
        file = _lopen("C:\\lines.txt", OF_READ);
        EXPECT_NE(file, HFILE_ERROR);
        return file;
    }
    void TearDown() override {
        if (file != HFILE_ERROR) _lclose(file);
        Cmkvt32Test::TearDown();
    }
    std::vector<std::string> lines(int size) {
        std::vector<std::string> out;
        std::string buffer(size_t(size), '#');
        // A blank line and the end of the file both return 0, so two empty results in a row are
        // taken as the end and then trimmed. Contents with two blank lines together would stop
        // early; the guard bounds a reader that never ends.
        for (int guard = 0; guard < 20; ++guard) {
            int stored = cm.FileReadLNKVT(buffer.data(), size, file);
            EXPECT_EQ(stored, int(std::strlen(buffer.c_str())));
            if (stored == 0 && out.size() > 0 && out.back().empty()) break;
            out.emplace_back(buffer.c_str());
        }
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    HFILE file = HFILE_ERROR;
};

TEST_F(FileReader, BytesAreSignedAndTheEndGivesZero) {
    open_with(std::string("A\xE9", 2));
    EXPECT_EQ(cm.FileReadCharKVT(file), 'A');
    // Byte 0xE9 is 233, which as a signed char is 233 - 256 = -23.
    EXPECT_EQ(cm.FileReadCharKVT(file), -23);
    EXPECT_EQ(cm.FileReadCharKVT(file), 0);
    EXPECT_EQ(cm.FileReadCharKVT(HFILE_ERROR), 0);
}

TEST_F(FileReader, LinesLoseTheirCarriageReturnsAndLineFeeds) {
    open_with("first\r\nsecond\nthird");
    EXPECT_EQ(lines(64), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(FileReader, LongLinesComeInPiecesThatFitTheBuffer) {
    open_with("abcdefgh\n");
    // Four bytes hold three characters and the terminator, so eight letters arrive as 3, 3 and 2.
    EXPECT_EQ(lines(4), (std::vector<std::string>{"abc", "def", "gh"}));
}

TEST_F(FileReader, ANulByteEndsTheLine) {
    // The explicit length keeps the bytes after the NUL, where a plain literal would end.
    open_with(std::string("ab\0cd\n", 6));
    char buffer[16];
    EXPECT_EQ(cm.FileReadLNKVT(buffer, sizeof(buffer), file), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(cm.FileReadLNKVT(buffer, sizeof(buffer), file), 2);
    EXPECT_STREQ(buffer, "cd");
}

TEST_F(FileReader, TinyBuffersStoreOnlyTheTerminator) {
    open_with("xyz\n");
    char buffer[4] = "abc";
    EXPECT_EQ(cm.FileReadLNKVT(buffer, 1, file), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(cm.FileReadLNKVT(buffer, 0, file), 0);
    EXPECT_EQ(cm.FileReadLNKVT(nullptr, 8, file), 0);
}

} // namespace
