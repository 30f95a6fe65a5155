// The predefined control classes that item ordinals name, and template text in the ANSI code
// page.
#include "dialog_template.h"

#include <array>

namespace kvt::user::dialogs {
namespace {

// Maps the class ordinals of dialog items to window class names by a linear search, and converts
// UTF-16 template text to the ANSI code page.
struct PredefinedClass {
    WORD ordinal;
    LPCSTR name;
};

constexpr std::array<PredefinedClass, 6> predefined_classes{{
    {0x0080, "Button"},
    {0x0081, "Edit"},
    {0x0082, "Static"},
    {0x0083, "ListBox"},
    {0x0084, "ScrollBar"},
    {0x0085, "ComboBox"},
}};

} // namespace

LPCSTR predefined_class_name(WORD ordinal) {
    for (const auto& c : predefined_classes)
        if (c.ordinal == ordinal) return c.name;
    return nullptr;
}

std::string ansi_text(const std::u16string& text) {
    if (text.empty()) return {};
    LPCWSTR wide = text.c_str();
    // The first call only measures. The length is passed explicitly, so n counts no terminator; a
    // failed conversion gives 0 and an empty string.
    int n = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace kvt::user::dialogs
