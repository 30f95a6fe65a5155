// The single-setting changes that the DDE setting commands make: each edits the working profile
// and answers with the state of the current profile, which is what the session runs with.
#pragma once

#include "session_profile.h"

#include <cstdint>
#include <string_view>

namespace trmvue32 {

struct ProfileCopies {
    SessionProfile& working;
    const SessionProfile& current;
};

using FileExistsTest = bool (*)(std::string_view path);

std::int32_t ProfileSetSessionName(ProfileCopies profiles, std::string_view name);
// -1 when the file does not exist or its path does not fit the field (nothing changed).
std::int32_t ProfileSetLogonScript(ProfileCopies profiles, std::string_view path,
                                   FileExistsTest file_exists);
std::int32_t ProfileSetCharset(ProfileCopies profiles, std::int32_t n);
std::int32_t ProfileSetCursorStyle(ProfileCopies profiles, std::int32_t n);
std::int32_t ProfileSetAutoMargin(ProfileCopies profiles, std::int32_t n);
std::int32_t ProfileSetCursorKeys(ProfileCopies profiles, std::int32_t n);
std::int32_t ProfileSetColumns(ProfileCopies profiles, std::int32_t n);
std::int32_t ProfileSetTelnetMode(ProfileCopies profiles, std::int32_t n);

} // namespace trmvue32
