// The text/uri-list that X drag sources offer, read as the local files it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvt::display::x11 {

// The Linux paths of the list's local file URIs ("file:///p", "file://localhost/p" or
// "file://<this_host>/p", percent-escapes decoded), in order. Comment lines, other schemes,
// other hosts and malformed escapes (or an escaped NUL) are left out.
std::vector<std::string> linux_paths_from_uri_list(std::string_view list,
                                                   std::string_view this_host);

} // namespace kvt::display::x11
