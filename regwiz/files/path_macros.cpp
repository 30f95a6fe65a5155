// Expanding a screen file's path macros.
#include "files/path_macros.h"

#include <array>

namespace regwiz {

// Turns a path from a screen file into a plain one by replacing a single macro, and cuts a
// slide-show name at its last tilde; both functions work on the text alone.
std::optional<std::string> ExpandPathMacros(std::string_view source,
                                            std::string_view base_directory) {
    if (source.size() >= path_macro_buffer) return std::nullopt;
    struct Macro {
        std::string_view name;
        bool is_base;
    };
    constexpr std::array<Macro, 3> macros{
        {{"$(home)\\", true}, {"$(windows)\\", false}, {"$(data)\\", true}}};
    std::string out(source);
    for (const auto& macro : macros) {
        size_t at = out.find(macro.name);
        if (at == std::string::npos) continue;
        // "$(windows)\A.BMP" becomes "A.BMP", while the other two macros can lengthen the path,
        // hence the second size check.
        out.replace(at, macro.name.size(), macro.is_base ? base_directory : std::string_view{});
        break;
    }
    if (out.size() >= path_macro_buffer) return std::nullopt;
    return out;
}

std::string_view tilde_file_name(std::string_view text) {
    size_t tilde = text.rfind('~');
    return tilde == std::string_view::npos ? text : text.substr(0, tilde);
}

} // namespace regwiz
