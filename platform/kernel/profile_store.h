// Where profile files are and how they are read and rewritten: a write locks the file's
// directory against every other writer, re-reads the file, edits it and renames a complete
// new copy over it, so readers (who take no lock) see the old file or the new one.
#pragma once

#include "ini_document.h"
#include "win/types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// The Linux path of a profile file name; a name without a directory is in the Windows
// directory, a null name is WIN.INI. nullopt with the last error set.
std::optional<std::string> profile_path(LPCSTR file_name);

// The DOS path a profile's file name stands for: a name without a directory is in the Windows
// directory; any other name as it is.
std::string profile_dos_path(const std::string& name);

// Larger files are not settings files; reading one whole would only exhaust memory.
inline constexpr long long max_profile_size = 64LL << 20;

// Whether the bytes can be a settings file's text in the code page: no NUL, and next to no
// control characters or bytes that are no character of the code page.
bool is_settings_text(std::string_view bytes, UINT code_page);

// The file's text; nullopt with the last error set when it is missing, unreadable, too large to
// be a profile (ERROR_FILE_INVALID) or no text in the code page (ERROR_INVALID_DATA). Without a
// code page, the ANSI code page's.
std::optional<std::string> read_profile_text(const std::string& path, UINT code_page);
std::optional<std::string> read_profile_text(const std::string& path);

// The file's parsed text, shared with earlier reads while the file is unchanged; nullopt as
// read_profile_text gives it. Programs read their settings far more often than they change.
std::optional<std::shared_ptr<const IniDocument>> read_profile(const std::string& path);

// The profile a file name names, read as read_profile reads it; the name is looked up as every
// file name is, through the drives' kept directories.
std::optional<std::shared_ptr<const IniDocument>> read_named_profile(LPCSTR file_name);

// Removes the new copy of the file (NAME.~new) that a writer killed before its rename left;
// one being written is left alone.
void remove_left_over_copy(const std::string& path);

// Drops what is kept of the file at path; the next read reads it.
void forget_profile(const std::string& path);

// Reads the file (missing: empty), lets edit change it and, when edit returns true, writes
// the result atomically: a new copy beside it (NAME.~new), flushed, renamed over it. False with
// the last error set; the file is then as it was. A file that is no text is not edited.
bool rewrite_profile(const std::string& path, const std::function<bool(IniDocument&)>& edit);

} // namespace kvt
