// Binding the code-set library for one query, and the shell's character-set calls.
#include "host_code_sets.h"

#include "code_set_binding.h"
#include "win/kernel.h"

#include <cctype>

namespace zlkfmg32 {

namespace {

// Names end up in combo boxes and captions: a name from the library is used only when it is
// printable and of a sane length.
constexpr std::size_t kNameLimit = 64;

std::string printable(const std::string& name) {
    if (name.size() > kNameLimit) return {};
    for (unsigned char c : name)
        if (!std::isprint(c)) return {};
    return name;
}

} // namespace

HostCodeSets query_host_code_sets() {
    HostCodeSets sets;
    // The module loader looks for the library where the suite's libraries live; a missing one
    // leaves the fall-backs.
    netutil::CodeSetBinding binding;
    if (!binding.load(kCodeSetLibrary, 0)) return sets;
    sets.bound = true;
    const int count = binding.code_set_count();
    for (int i = 0; i < count && i < 256; ++i) sets.names.push_back(printable(binding.name_of(i)));
    sets.windows_code_set = binding.windows_code_set();
    return sets;
}

} // namespace zlkfmg32
