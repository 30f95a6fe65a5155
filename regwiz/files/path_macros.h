// Path macros of screen files ("$(home)\", "$(windows)\" and "$(data)\") and the file a
// slide-show field names (its text up to the last "~").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace regwiz {

// The macros are expanded in a working buffer of this size, NUL included.
inline constexpr size_t path_macro_buffer = 68;

// Replaces the first of "$(home)\", "$(windows)\" and "$(data)\" (tried in that order)
// that occurs; only that one. `base_directory` ends with a backslash; the Windows
// directory text is empty. A path that does not fit the buffer before or after the
// expansion gives none rather than a cut path, which could name another file.
std::optional<std::string> ExpandPathMacros(std::string_view source,
                                            std::string_view base_directory);

// The file part of a slide-show name: the text up to its last "~", or all of it.
std::string_view tilde_file_name(std::string_view text);

} // namespace regwiz
