// The check on libraries named by screen files.
#include "bindings/library_names.h"

namespace regwiz {

bool screen_library_name_allowed(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.front() == '.') return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

} // namespace regwiz
