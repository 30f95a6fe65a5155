// How the registry stand-in keeps its keys in $KVT_ROOT/registry.ini: one section per key
// (its full path, "HKEY_LOCAL_MACHINE\Software\..."), one line per value, the value's type
// and bytes encoded so that any name and any data survive the text file.
#pragma once

#include "ini_document.h"
#include "win/types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

struct RegistryValue {
    std::string name;
    DWORD type = 0;
    std::string data; // the bytes, as stored
};

// Percent-encoding of the characters that a key path or value name may not show raw.
std::string encode_registry_name(std::string_view name, bool value_name);
std::string decode_registry_name(std::string_view text);

// A value's line text and back; nullopt for a line that is not a value (it is ignored).
std::string encode_registry_data(DWORD type, std::string_view data);
std::optional<RegistryValue> decode_registry_value(std::string_view name, std::string_view text);

// The current registry file (empty when missing or unreadable).
IniDocument read_registry();

// Edits the registry file atomically across processes (see rewrite_profile).
bool rewrite_registry(const std::function<bool(IniDocument&)>& edit);

// Key paths: existence (a section of its own, or below it), its direct subkeys (display
// names, in file order), its values (in file order).
bool registry_key_exists(const IniDocument& document, const std::string& path);
std::vector<std::string> registry_subkeys(const IniDocument& document, const std::string& path);
std::vector<RegistryValue> registry_values(const IniDocument& document, const std::string& path);

} // namespace kvt
