// The layer's root ($KVT_ROOT), its desktop directory ($KVT_DESKTOP) and the settings of
// platform.ini: drive table, devices, printers, code pages and the reported version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt {

// Linux path of the root, created with a default platform.ini on first use.
const std::string& root_dir();

// Linux path of the desktop directory ($KVT_DESKTOP, else $XDG_RUNTIME_DIR/kvt-desktop, else
// desktop in the root), created with mode 0700 on first use. A process whose
// desktop directory is not private to its user ends with a message naming it.
const std::string& desktop_dir();

// Why `dir` cannot serve as this user's desktop (a link, no directory, another owner, others
// may write to it); nothing when it can. Read-only bits for others are taken away.
std::optional<std::string> desktop_directory_refusal(const std::string& dir);

// A value of platform.ini (read once per process), or the fallback.
std::string platform_setting(std::string_view section, std::string_view key,
                             std::string_view fallback = {});

// Every "key=value" of a section of platform.ini, in file order.
std::vector<std::pair<std::string, std::string>> platform_section(std::string_view section);

// Forgets what was read of platform.ini, so the next look-up reads it again (tests).
void reload_platform_settings();
// Counts the reloads: a value derived from platform.ini and kept is good while this is unchanged.
unsigned platform_settings_generation();

} // namespace kvt
