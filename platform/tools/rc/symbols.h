// The names a resource script may use without including a header: window, dialog and
// control styles, menu flags, virtual keys, version-information and language constants.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt::rc {

std::optional<uint32_t> lookup_symbol(std::string_view name);

// The styles the compiler itself applies.
namespace style {
inline constexpr uint32_t ws_popup = 0x80000000;
inline constexpr uint32_t ws_child = 0x40000000;
inline constexpr uint32_t ws_visible = 0x10000000;
inline constexpr uint32_t ws_caption = 0x00C00000;
inline constexpr uint32_t ws_border = 0x00800000;
inline constexpr uint32_t ws_sysmenu = 0x00080000;
inline constexpr uint32_t ws_group = 0x00020000;
inline constexpr uint32_t ws_tabstop = 0x00010000;
inline constexpr uint32_t ds_setfont = 0x40;
inline constexpr uint32_t ss_left = 0, ss_center = 1, ss_right = 2, ss_icon = 3;
inline constexpr uint32_t bs_pushbutton = 0, bs_defpushbutton = 1, bs_checkbox = 2,
                          bs_autocheckbox = 3, bs_radiobutton = 4, bs_3state = 5, bs_auto3state = 6,
                          bs_groupbox = 7, bs_autoradiobutton = 9, bs_pushbox = 0xA;
inline constexpr uint32_t es_left = 0;
inline constexpr uint32_t lbs_notify = 1;
inline constexpr uint32_t cbs_simple = 1;
inline constexpr uint32_t cbs_type_field = 3; // CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST
inline constexpr uint32_t sbs_horz = 0;
} // namespace style

} // namespace kvt::rc
