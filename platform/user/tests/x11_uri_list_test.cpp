// Reading the text/uri-list of X drag sources: which entries are local files, and how their
// escapes decode.
#include "display/x11/uri_list.h"

#include <gtest/gtest.h>

using kvt::display::x11::linux_paths_from_uri_list;
using Paths = std::vector<std::string>;

namespace {

// An empty expected list means the input must yield no path, not that the row is unchecked.
struct Case {
    const char* list;
    Paths expected;
};

TEST(UriList, LocalFileUrisBecomePathsAndEverythingElseIsLeftOut) {
    const Case cases[] = {
        {"file:///tmp/a.txt\r\n", {"/tmp/a.txt"}},
        {"file:///tmp/a.txt\r\nfile:///tmp/b.txt", {"/tmp/a.txt", "/tmp/b.txt"}},
        {"file:///tmp/a.txt\nfile:///tmp/b.txt\n", {"/tmp/a.txt", "/tmp/b.txt"}},
        {"FILE:///Upper/Scheme", {"/Upper/Scheme"}},
        {"file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
        {"file://thishost/etc/hosts\r\n", {"/etc/hosts"}},
        {"file://otherhost/etc/hosts\r\n", {}},
        {"# a comment\r\nfile:///x\r\n", {"/x"}},
        {"http://example.invalid/x\r\nfile:///y\r\n", {"/y"}},
        {"file:///with%20space/caf%C3%A9\r\n", {"/with space/caf\xC3\xA9"}},
        {"file:///bad%zzescape\r\nfile:///ok\r\n", {"/ok"}},
        {"file:///cut%2\r\n", {}},
        {"file:///nul%00byte\r\n", {}},
        {"file:\r\nfile://\r\nfile://host-only\r\n", {}},
        {"", {}},
        {"\r\n\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linux_paths_from_uri_list(c.list, "thishost"), c.expected) << c.list;
}

} // namespace
