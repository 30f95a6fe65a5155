// The product's registration key, as an installation leaves it: made from what the system knows
// of its owner when the about box first reads it.
#include "library_state.h"

#include "win/kernel.h"

#include <array>
#include <string>

namespace kvtut32 {

namespace {

constexpr char system_key[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// A string value of a key, empty when it is missing or not text.
std::string string_value(HKEY key, LPCSTR name) {
    std::array<char, 256> value{};
    DWORD size = DWORD(value.size() - 1);
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return value.data();
}

void set_string(HKEY key, LPCSTR name, const std::string& text) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD(text.size() + 1));
}

} // namespace

// The owner is the system's registered owner (the platform's user); the company is left empty,
// as an installation that was given none leaves it. A key that exists is the user's own.
void register_product() {
    HKEY product = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, product_key, 0, KEY_QUERY_VALUE, &product) ==
        ERROR_SUCCESS) {
        RegCloseKey(product);
        return;
    }
    std::string owner;
    if (HKEY system = nullptr; RegOpenKeyEx(HKEY_LOCAL_MACHINE, system_key, 0, KEY_QUERY_VALUE,
                                            &system) == ERROR_SUCCESS) {
        owner = string_value(system, "RegisteredOwner");
        RegCloseKey(system);
    }
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, product_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &product, nullptr) != ERROR_SUCCESS)
        return;
    set_string(product, "RegisteredOwner", owner);
    set_string(product, "RegisteredOrganization", "");
    RegCloseKey(product);
}

} // namespace kvtut32
