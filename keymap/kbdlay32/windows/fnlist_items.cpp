// The function lists: VT in columns of 15 (F6..F20, SftF6..SftF20, Find..PF4, Num0..Enter,
// Esc..HoldScr and AnsBk; Break is not offered), PC ANSI in columns of 12 (functions 1..60).
#include "windows/fnlist_items.h"

#include <array>

namespace kbdlay32 {
namespace {

constexpr KEYMAPENTRY function(int code) {
    return KME_MAKE(KMK_FUNCTION, code);
}

// Five columns of 15; the cells left 0 are shown empty and never selected.
constexpr auto vt_items = [] {
    std::array<KEYMAPENTRY, 71> items{};
    size_t i = 0;
    for (int code = 1; code <= 44; ++code) items[i++] = function(code); // F6 .. PF4
    ++i;
    for (int code = 45; code <= 58; ++code) items[i++] = function(code); // Num0 .. Enter
    ++i;
    for (int code = 59; code <= 66; ++code) items[i++] = function(code); // Esc .. HoldScr
    items[i] = function(68);                                             // AnsBk
    return items;
}();

// Five columns of 12: F1..F12, S-F1.., C-F1.., C-S-F1.., Home .. Insert.
constexpr auto pc_items = [] {
    std::array<KEYMAPENTRY, 60> items{};
    for (size_t i = 0; i < items.size(); ++i) items[i] = function(int(i) + 1);
    return items;
}();

} // namespace

FnListItems FunctionListItems(int family) {
    if (family == KM_FAMILY_PCANSI) return {pc_items, 12};
    return {vt_items, 15};
}

int StepSelection(std::span<const KEYMAPENTRY> items, int selected, int step) {
    const int count = int(items.size());
    if (count == 0) return 0;
    int at = selected;
    for (int tried = 0; tried < count; ++tried) {
        at = (at + step + count) % count;
        if (items[size_t(at)] != 0) return at;
    }
    return selected;
}

} // namespace kbdlay32
