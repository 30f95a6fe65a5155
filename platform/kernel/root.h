// The layer's root ($KVT_ROOT), its desktop directory ($KVT_DESKTOP) and the settings of
// platform.ini: drive table, devices, printers, code pages and the reported version.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt {

// Linux path of the root, created with a default platform.ini on first use.
const std::string& root_dir();

// Linux path of the desktop directory, created with mode 0700 on first use.
const std::string& desktop_dir();

// A value of platform.ini (read once per process), or the fallback.
std::string platform_setting(std::string_view section, std::string_view key,
                             std::string_view fallback = {});

// Every "key=value" of a section of platform.ini, in file order.
std::vector<std::pair<std::string, std::string>> platform_section(std::string_view section);

// Forgets what was read of platform.ini, so the next look-up reads it again (tests).
void reload_platform_settings();

} // namespace kvt
