// The registry functions over the registry file: key handles, opening and creating keys,
// values, enumeration and deletion, with Win32's result codes.
#include "handle_table.h"
#include "registry_store.h"

#include "win/kernel/errors.h"
#include "win/kernel/registry.h"

#include <cstring>
#include <memory>

namespace kvt {
namespace {

// What an opened handle stands for: a path, not a loaded key. The registry is read anew by each
// call, so the key can vanish while its handle stays valid, and calls that use the handle have to
// check for that.
struct RegistryKey {
    std::string path; // "HKEY_LOCAL_MACHINE\Software\...", components encoded
};

// The table is never destroyed, so a call made while the process is shutting down its static
// objects still finds it.
HandleTable<RegistryKey>& key_handles() {
    static auto* table = new HandleTable<RegistryKey>; // lives for the process
    return *table;
}

// The order is that of the predefined HKEY values from 0x80000000 up, because root_path uses the
// offset as the index. Moving a name would redirect a root.
constexpr std::string_view root_names[] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Predefined keys are recognised by value and never enter the handle table. 0x80000001 gives index
// 1, "HKEY_CURRENT_USER"; with seven names, 0x80000007 is already no root.
std::optional<std::string> root_path(HKEY key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value < 0x80000000u + std::size(root_names))
        return std::string(root_names[value - 0x80000000u]);
    return std::nullopt;
}

// Works because a subkey's path is always built as root, backslash, component, so a path without a
// backslash can only be a root.
bool is_root(const std::string& path) {
    return path.find('\\') == std::string::npos;
}

// The path of a key handle; ERROR_INVALID_HANDLE when it is none.
LONG key_path(HKEY key, std::string& path) {
    // Roots are tried first, since the table knows nothing of them.
    if (auto root = root_path(key)) {
        path = *root;
        return ERROR_SUCCESS;
    }
    auto opened = key_handles().get(reinterpret_cast<uintptr_t>(key));
    if (!opened) return ERROR_INVALID_HANDLE;
    path = opened->path;
    return ERROR_SUCCESS;
}

// The path of a subkey below a key. Win32 refuses a subkey path that starts with a
// backslash; a trailing one is allowed.
LONG subkey_path(HKEY key, LPCSTR subkey, std::string& path) {
    // ERROR_SUCCESS is 0, so the condition holds only for an error, which is passed on. The same
    // form is used throughout this file.
    if (LONG r = key_path(key, path)) return r;
    // A null or empty subkey means the key itself, so path stays that of the handle.
    if (!subkey || !*subkey) return ERROR_SUCCESS;
    std::string_view rest(subkey);
    // Tested before the trailing backslashes go, so a subkey of nothing but backslashes is refused
    // and not taken for the key itself.
    if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
    while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    while (!rest.empty()) {
        size_t slash = rest.find('\\');
        std::string_view part = rest.substr(0, slash);
        // A doubled backslash inside the path, as in "A\\B" with two real backslashes, gives an
        // empty part and is refused. The limit of 255 counts the bytes as the caller gave them,
        // before encoding.
        if (part.empty() || part.size() > 255) return ERROR_BAD_PATHNAME;
        path += '\\';
        path += encode_registry_name(part, false);
        // "A\B" yields "A" and leaves "B"; the next round finds no backslash, takes "B" whole and
        // empties rest, which ends the loop.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return ERROR_SUCCESS;
}

// The key of an opened handle must still be there.
LONG existing_key(HKEY key, const IniDocument& document, std::string& path) {
    if (LONG r = key_path(key, path)) return r;
    // Roots have no need of a section in the file, so they count as present even in an empty
    // registry.
    if (!is_root(path) && !registry_key_exists(document, path)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// Does not check that the key exists; callers do that first. Each call makes a separate handle,
// even for a path already open, and *result is written only on success.
LONG new_handle(const std::string& path, PHKEY result) {
    uint32_t id = key_handles().insert(std::make_shared<RegistryKey>(RegistryKey{path}));
    // The table's id 0 means that the insertion failed, so no valid handle is ever 0.
    if (id == 0) return ERROR_NOT_ENOUGH_MEMORY;
    *result = handle_from_value<HKEY>(id);
    return ERROR_SUCCESS;
}

// A null or empty subkey gives a second handle to the same key. If the key is gone, the result is
// ERROR_FILE_NOT_FOUND, even when it was the handle's own.
LONG open_key(HKEY key, LPCSTR subkey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = subkey_path(key, subkey, path)) return r;
    IniDocument document = read_registry();
    if (!is_root(path) && !registry_key_exists(document, path)) return ERROR_FILE_NOT_FOUND;
    return new_handle(path, result);
}

// Opens the key or makes it, deciding inside the edit, so that the test and the change see the
// same document. The flags set there tell the code after it why an edit was declined.
LONG create_key(HKEY key, LPCSTR subkey, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = subkey_path(key, subkey, path)) return r;
    std::string parent;
    // The handle's own path is needed apart from the full one: a deleted parent must not be
    // brought back by creating a key below it.
    if (LONG r = key_path(key, parent)) return r;
    bool created = false;
    bool parent_gone = false;
    bool ok = rewrite_registry([&](IniDocument& document) {
        if (!is_root(parent) && !registry_key_exists(document, parent)) {
            parent_gone = true;
            return false;
        }
        // Nothing to write for a key that is there already. created stays false, which later
        // reports REG_OPENED_EXISTING_KEY.
        if (is_root(path) || registry_key_exists(document, path)) return false;
        // Every missing key on the way gets a section, so that each can be opened alone.
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
            // For "HKEY_CURRENT_USER\A\B" the first round ends at the second backslash and gives
            // "HKEY_CURRENT_USER\A"; the next finds no further backslash, so substr takes the
            // whole path. The root alone gets no section.
            std::string ancestor = path.substr(0, path.find('\\', at + 1));
            if (!document.has_section(ancestor)) document.replace_section(ancestor, {});
        }
        created = true;
        return true;
    });
    // Checked before ok, because declining the edit sets no last error that would explain it.
    if (parent_gone) return ERROR_KEY_DELETED;
    if (!ok) return LONG(GetLastError());
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return new_handle(path, result);
}

// The data of a value into a caller's buffer: the size always, the bytes when they fit.
LONG copy_data(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    // The type is given even when the data turns out not to fit. With a null data pointer the call
    // is a size query and succeeds.
    if (type) *type = value.type;
    if (data) {
        if (!size) return ERROR_INVALID_PARAMETER;
        if (*size < value.data.size()) {
            *size = DWORD(value.data.size());
            // Nothing is copied in part: the buffer is untouched and *size holds what a second
            // call needs.
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.data.data(), value.data.size());
    }
    if (size) *size = DWORD(value.data.size());
    return ERROR_SUCCESS;
}

std::optional<RegistryValue> find_value(const IniDocument& document, const std::string& path,
                                        LPCSTR name) {
    // A null name and "" both mean the key's default value. The encoding has to match the one
    // set_value stores under, or the value would not be found.
    std::string encoded = encode_registry_name(name ? name : "", true);
    auto text = document.value(path, encoded);
    if (!text) return std::nullopt;
    return decode_registry_value(encoded, *text);
}

// A null subkey means the value goes into the handle's own key, which must still exist; a given
// subkey is not held to that.
LONG set_value(HKEY key, LPCSTR subkey, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
    // Null data is accepted only with size 0, where it makes an empty value.
    if (!data && size) return ERROR_NOACCESS;
    std::string path;
    if (LONG r = subkey_path(key, subkey, path)) return r;
    if (is_root(path)) return ERROR_ACCESS_DENIED; // the roots hold no values here
    std::string encoded_name = encode_registry_name(name ? name : "", true);
    std::string encoded_data =
        encode_registry_data(type, std::string_view(reinterpret_cast<const char*>(data), size));
    bool deleted = false;
    bool ok = rewrite_registry([&](IniDocument& document) {
        bool exists = registry_key_exists(document, path);
        // Without this test, a write through a stale handle would bring a deleted key back.
        if (!exists && !subkey) {
            deleted = true;
            return false;
        }
        document.set_value(path, encoded_name, encoded_data);
        return true;
    });
    if (deleted) return ERROR_KEY_DELETED;
    return ok ? ERROR_SUCCESS : LONG(GetLastError());
}

// A name into a caller's buffer counted in characters: it fits when the terminator does.
LONG copy_name(const std::string& name, LPSTR buffer, DWORD capacity, LPDWORD length) {
    // "Run" needs a capacity of 4 and then reports a length of 3. When the name does not fit,
    // neither the buffer nor the length is changed, so the caller is not told the size it needs.
    if (!buffer || name.size() >= capacity) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    if (length) *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

} // namespace
} // namespace kvt

extern "C" {

// The options and the access mask are not looked at: a handle opened for reading also writes.
KVT_API LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                  PHKEY phkResult) {
    return kvt::open_key(hKey, lpSubKey, phkResult);
}

KVT_API LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return kvt::open_key(hKey, lpSubKey, phkResult);
}

KVT_API LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                    DWORD dwOptions, REGSAM samDesired,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                    LPDWORD lpdwDisposition) {
    // Only this form refuses a null subkey; RegCreateKeyA passes it on and gets another handle to
    // hKey itself.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return kvt::create_key(hKey, lpSubKey, phkResult, lpdwDisposition);
}

KVT_API LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return kvt::create_key(hKey, lpSubKey, phkResult, nullptr);
}

KVT_API LONG WINAPI RegCloseKey(HKEY hKey) {
    // Roots were never put in the table, so closing one does nothing and succeeds.
    if (kvt::root_path(hKey)) return ERROR_SUCCESS;
    return kvt::key_handles().remove(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS
                                                                        : ERROR_INVALID_HANDLE;
}

KVT_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                     LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    // One document serves both the test that the key exists and the lookup, so a write in between
    // cannot make them disagree.
    kvt::IniDocument document = kvt::read_registry();
    std::string path;
    if (LONG r = kvt::existing_key(hKey, document, path)) return r;
    auto value = kvt::find_value(document, path, lpValueName);
    if (!value) return ERROR_FILE_NOT_FOUND;
    return kvt::copy_data(*value, lpType, lpData, lpcbData);
}

// The old form reads a subkey's default value, which reads as "" when it was never set.
KVT_API LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = kvt::subkey_path(hKey, lpSubKey, path)) return r;
    kvt::IniDocument document = kvt::read_registry();
    if (!kvt::is_root(path) && !kvt::registry_key_exists(document, path))
        return lpSubKey && *lpSubKey ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    auto value = kvt::find_value(document, path, nullptr);
    // The single NUL byte makes an unset default value read as an empty string of size 1,
    // terminator included.
    kvt::RegistryValue fallback{"", REG_SZ, std::string(1, '\0')};
    // The old form counts in a signed LONG and copy_data in a DWORD, so the size passes through a
    // local.
    DWORD size = lpcbData ? DWORD(*lpcbData) : 0;
    LONG r = kvt::copy_data(value ? *value : fallback, nullptr, reinterpret_cast<LPBYTE>(lpData),
                            lpcbData ? &size : nullptr);
    // Copied back on ERROR_MORE_DATA too, so the caller learns the size needed.
    if (lpcbData) *lpcbData = LONG(size);
    return r;
}

KVT_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                   const BYTE* lpData, DWORD cbData) {
    // The null subkey makes set_value fail with ERROR_KEY_DELETED when the key has gone.
    return kvt::set_value(hKey, nullptr, lpValueName, dwType, lpData, cbData);
}

// The old form sets a subkey's default value (made when missing) to a string.
KVT_API LONG WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData,
                                 DWORD cbData) {
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    if (lpSubKey && *lpSubKey) {
        // Only the creation matters here; the handle is closed at once, as set_value finds the key
        // again by its path.
        HKEY created = nullptr;
        if (LONG r = kvt::create_key(hKey, lpSubKey, &created, nullptr)) return r;
        RegCloseKey(created);
    }
    // The length comes from the string and not from cbData: "abc" is stored as 4 bytes with its
    // NUL. An empty subkey becomes null, so that the handle's own key must exist.
    return kvt::set_value(hKey, lpSubKey && *lpSubKey ? lpSubKey : nullptr, nullptr, REG_SZ,
                          reinterpret_cast<const BYTE*>(lpData), DWORD(std::strlen(lpData) + 1));
}

KVT_API LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                  LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                  PFILETIME lpftLastWriteTime) {
    if (!lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
    kvt::IniDocument document = kvt::read_registry();
    std::string path;
    if (LONG r = kvt::existing_key(hKey, document, path)) return r;
    // The list is built anew for each call, so an index is only good while the subkeys stay the
    // same. Deleting keys during an enumeration can shift the rest and skip some.
    auto children = kvt::registry_subkeys(document, path);
    if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
    if (LONG r = kvt::copy_name(children[dwIndex], lpName, *lpcchName, lpcchName)) return r;
    // Keys carry no class or write time here, so the class reads as empty and the time as zero.
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = {};
    return ERROR_SUCCESS;
}

KVT_API LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // The length written back is dropped: this form reports only the terminated name.
    DWORD length = cchName;
    return RegEnumKeyExA(hKey, dwIndex, lpName, &length, nullptr, nullptr, nullptr, nullptr);
}

KVT_API LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                  LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                  LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    kvt::IniDocument document = kvt::read_registry();
    std::string path;
    if (LONG r = kvt::existing_key(hKey, document, path)) return r;
    auto values = kvt::registry_values(document, path);
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const kvt::RegistryValue& value = values[dwIndex];
    // The name is copied before the data. If the data then does not fit, *lpcchValueName already
    // holds the name's length without its NUL and must be set to the buffer's size again before a
    // retry.
    if (LONG r = kvt::copy_name(value.name, lpValueName, *lpcchValueName, lpcchValueName)) return r;
    return kvt::copy_data(value, lpType, lpData, lpcbData);
}

// As on NT, a key with subkeys is not deleted.
KVT_API LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    std::string path;
    if (LONG r = kvt::subkey_path(hKey, lpSubKey, path)) return r;
    if (kvt::is_root(path)) return ERROR_ACCESS_DENIED;
    // Set inside the edit to say why it was declined; it counts only when the rewrite itself
    // reports success.
    LONG result = ERROR_SUCCESS;
    bool ok = kvt::rewrite_registry([&](kvt::IniDocument& document) {
        if (!kvt::registry_key_exists(document, path)) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        if (!kvt::registry_subkeys(document, path).empty()) {
            result = ERROR_ACCESS_DENIED;
            return false;
        }
        // Repeats until no section of this name is left, as a duplicate in the file would keep the
        // key alive.
        while (document.delete_section(path)) {
        }
        return true;
    });
    if (!ok) return LONG(GetLastError());
    return result;
}

KVT_API LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::string path;
    if (LONG r = kvt::key_path(hKey, path)) return r;
    std::string name = kvt::encode_registry_name(lpValueName ? lpValueName : "", true);
    LONG result = ERROR_SUCCESS;
    bool ok = kvt::rewrite_registry([&](kvt::IniDocument& document) {
        // Tells a vanished key (ERROR_KEY_DELETED) from a key that merely lacks the value
        // (ERROR_FILE_NOT_FOUND).
        if (!kvt::is_root(path) && !kvt::registry_key_exists(document, path)) {
            result = ERROR_KEY_DELETED;
            return false;
        }
        if (!document.delete_key(path, name)) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        return true;
    });
    // A failed rewrite outranks result, which may still say success from an edit that never
    // reached the disk.
    if (!ok) return LONG(GetLastError());
    return result;
}
}
