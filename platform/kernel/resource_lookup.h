// Finding a resource in a module's compiled resource directory, with the language order
// that FindResource follows; shared by the resource functions and LoadString.
#pragma once

#include "abi/module_abi.h"
#include "win/types.h"

#include <optional>

namespace kvt {

// The entry of a resource, or null with the Win32 error set (ERROR_INVALID_HANDLE for an
// unknown module, ERROR_RESOURCE_DATA_NOT_FOUND when it has no resources,
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
// ERROR_RESOURCE_LANG_NOT_FOUND). Without a language the preferred one is chosen: neutral,
// the user's language, its primary language, neutral variants, US English, English, then
// the first there is.
const KvtResourceEntry* find_resource_entry(HMODULE module, LPCSTR type, LPCSTR name,
                                            std::optional<WORD> language);

// The user's language: from LC_ALL, LC_MESSAGES or LANG ("ja_JP.UTF-8" -> 0x0411), US
// English when they name none the layer knows.
WORD user_language();

} // namespace kvt
