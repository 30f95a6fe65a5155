// Splitting path lists and reading remote-form entries as UNC paths.
#include "path_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The server goes behind two backslashes, and a backslash takes the colon's place unless a usable
// separator already follows: srv:vol\dir becomes \\srv\vol\dir, while srv:\vol gains no second
// one. Local paths, UNC paths and names without a colon must come back unchanged.
TEST(PathEntry, RemoteFormsBecomeUncPaths) {
    struct Case {
        const char* entry;
        const char* directory;
    };
    const Case cases[] = {
        {"srv:vol\\dir", "\\\\srv\\vol\\dir"},
        {"srv:\\vol", "\\\\srv\\vol"},
        {"srv:/vol/dir", "\\\\srv/vol/dir"},
        {"srv:", "\\\\srv\\"},
        {"srv:/vol\\dir", "\\\\srv\\/vol\\dir"}, // a backslash decides, and it is not first
        {"srv:vol/dir", "\\\\srv\\vol/dir"},
        {"C:\\DIR:X", "\\\\C:\\DIR\\X"}, // the last colon separates the server
        {"C:\\DIR", "C:\\DIR"},
        {"C:", "C:"},
        {"\\\\srv\\vol", "\\\\srv\\vol"},
        {"1srv:dir", "1srv:dir"},
        {"dir", "dir"},
    };
    for (const Case& c : cases) {
        auto directory = kvtut32::convert_path_entry(c.entry);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(directory) << c.entry;
        EXPECT_EQ(*directory, c.directory) << c.entry;
    }
}

TEST(PathEntry, ConversionsLongerThanTheBufferAreRefused) {
    // Two leading backslashes, limit - 3 letters and one closing backslash make exactly the limit,
    // the longest result accepted. One more letter is refused.
    std::string server(kvtut32::converted_entry_limit - 3, 's');
    EXPECT_EQ(kvtut32::convert_path_entry(server + ":").value_or("?").size(),
              kvtut32::converted_entry_limit);
    EXPECT_FALSE(kvtut32::convert_path_entry(server + "x:"));
    // There is no colon to convert here, yet the length still counts.
    EXPECT_FALSE(kvtut32::convert_path_entry(std::string(300, '\\')));
}

TEST(PathEntry, EmptyEntriesNeverOccur) {
    using List = std::vector<std::string>;
    EXPECT_EQ(kvtut32::split_path_list(";;C:\\A;;D:\\B;"), (List{"C:\\A", "D:\\B"}));
    EXPECT_EQ(kvtut32::split_path_list("A"), (List{"A"}));
    // A list of separators alone gives no entries, the same as an empty list.
    EXPECT_EQ(kvtut32::split_path_list(";;;"), List{});
    EXPECT_EQ(kvtut32::split_path_list(""), List{});
}

TEST(PathEntry, SeparatorAtTheEnd) {
    for (const char* text : {"C:\\", "C:", "a/"})
        EXPECT_TRUE(kvtut32::ends_with_path_separator(text));
    for (const char* text : {"C:\\A", "", "a.b"})
        EXPECT_FALSE(kvtut32::ends_with_path_separator(text));
}

} // namespace
