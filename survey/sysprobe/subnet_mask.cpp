// Reads the first adapter's SubnetMask: Tcpip\Linkage's Bind list names the adapter's device,
// whose service key holds Parameters\Tcpip.
#include "subnet_mask.h"
#include "survey_state.h"

#include <string>

namespace sysprobe {
namespace {

// An open key, closed when it goes.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }
    HKEY* out() { return &key_; }

  private:
    HKEY key_ = nullptr;
};

// Opens each name of the path in turn below parent, logging the one that fails.
bool open_path(HKEY parent, std::initializer_list<std::string> names, Key& result) {
    HKEY at = parent;
    Key keys[8];
    size_t i = 0;
    for (const std::string& name : names) {
        Key& next = i + 1 == names.size() ? result : keys[i];
        LONG error = RegOpenKeyExA(at, name.c_str(), 0, KEY_READ, next.out());
        if (error != ERROR_SUCCESS) {
            log_note("Error trying to open subkey '%s':  %ld.", name.c_str(), long(error));
            return false;
        }
        at = next.get();
        ++i;
    }
    return true;
}

// The first string of a string or string-list value, read into 255 bytes.
std::optional<std::string> first_string(HKEY key, const char* name) {
    char data[256] = {};
    DWORD size = 255;
    DWORD type = 0;
    LONG error = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    if (error != ERROR_SUCCESS) {
        log_note("Error trying to get value '%s':  %ld.", name, long(error));
        return std::nullopt;
    }
    return std::string(data); // stops at the first string's end
}

} // namespace

std::optional<uint32_t> registry_subnet_mask(const WinsockEntries& ws) {
    Key linkage;
    if (!open_path(HKEY_LOCAL_MACHINE,
                   {"SYSTEM", "CurrentControlSet", "Services", "Tcpip", "Linkage"}, linkage))
        return std::nullopt;
    auto bind = first_string(linkage.get(), "Bind");
    if (!bind) return std::nullopt;
    size_t slash = bind->empty() ? std::string::npos : bind->find('\\', 1);
    if (slash == std::string::npos) {
        log_note("Value '%s', for '%s', is in an unexpected form.", "Bind", "Linkage");
        return std::nullopt;
    }
    std::string board = bind->substr(slash + 1);
    log_note("Network Board Subkey:\t%s", board.c_str());
    Key tcpip;
    if (!open_path(HKEY_LOCAL_MACHINE,
                   {"SYSTEM", "CurrentControlSet", "Services", board, "Parameters", "Tcpip"},
                   tcpip))
        return std::nullopt;
    auto mask_text = first_string(tcpip.get(), "SubnetMask");
    if (!mask_text) return std::nullopt;
    // inet_addr cannot tell a bad text from 255.255.255.255, so a mask must read back as the
    // same dotted text to count.
    u_long mask = ws.inet_address(mask_text->c_str());
    WSock_in_addr in{};
    in.S_un.S_addr = uint32_t(mask);
    const char* back = ws.inet_text(in);
    if (mask_text->empty() || !back || *mask_text != back) {
        log_note("Value '%s', for '%s', is in an unexpected form.", "SubnetMask", board.c_str());
        return std::nullopt;
    }
    const auto* b = &in.S_un.S_un_b;
    return uint32_t(b->s_b1) << 24 | uint32_t(b->s_b2) << 16 | uint32_t(b->s_b3) << 8 | b->s_b4;
}

} // namespace sysprobe
