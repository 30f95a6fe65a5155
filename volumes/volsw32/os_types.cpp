// The table of remote OS types: separators for the last component of a name and the way a
// search joins a directory and a name.
#include "os_types.h"

#include "volsw32.h"

#include <array>

namespace volsw32 {
namespace {

constexpr std::array<OsType, 14> os_types = {{
    {"", Joining::NameOnly, false},    // 0: not a type, counted as Other
    {"", Joining::NameOnly, true},     // FSOS_AUTODETECT
    {"\\:", Joining::Backslash, true}, // FSOS_DOS
    {":", Joining::Colon, true},       // FSOS_MACINTOSH
    {"", Joining::NameOnly, false},    // FSOS_MVS
    {"/", Joining::Slash, true},       // FSOS_KESTRIX
    {"\\:", Joining::Backslash, true}, // FSOS_OS2
    {"/", Joining::Slash, true},       // FSOS_UNIX
    {"", Joining::NameOnly, false},    // FSOS_VM
    {"]:", Joining::Appended, true},   // FSOS_VMS
    {"\\", Joining::Backslash, true},  // FSOS_NT_DOS
    {"/", Joining::Slash, true},       // FSOS_NT_UNIX
    {"\\", Joining::Backslash, true},  // FSOS_WIN95
    {"", Joining::NameOnly, false},    // FSOS_OTHER
}};

} // namespace

const OsType& os_type(int type) {
    if (type < FSOS_AUTODETECT || type > FSOS_OTHER) type = FSOS_OTHER;
    return os_types[size_t(type)];
}

std::string_view last_component(std::string_view name, int type) {
    for (char separator : os_type(type).separators) {
        size_t at = name.rfind(separator);
        if (at != std::string_view::npos) return name.substr(at + 1);
    }
    return name;
}

std::string join_path(std::string_view directory, std::string_view name, int type) {
    auto joined = [&](char separator) {
        std::string out(directory);
        if (out.empty() || out.back() != separator) out += separator;
        out += name;
        return out;
    };
    switch (os_type(type).joining) {
    case Joining::Backslash:
        return joined('\\');
    case Joining::Colon:
        return joined(':');
    case Joining::Slash:
        return joined('/');
    case Joining::Appended:
        return std::string(directory) + std::string(name);
    case Joining::NameOnly:
        break;
    }
    return std::string(name);
}

} // namespace volsw32
