// Menus as the compiler holds them, and their binary forms: the MENUITEMTEMPLATE list of
// MENU and the extended records of MENUEX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::rc {

struct MenuItem {
    std::u16string text;
    uint32_t id = 0;
    uint32_t flags = 0;   // MENU: MF_* option flags (MF_POPUP and MF_END are added on writing)
    uint32_t type = 0;    // MENUEX: MFT_*
    uint32_t state = 0;   // MENUEX: MFS_*
    uint32_t help_id = 0; // MENUEX popups
    bool popup = false;
    std::vector<MenuItem> children;
};

inline constexpr uint16_t mf_popup = 0x10;
inline constexpr uint16_t mf_end = 0x80;

std::vector<uint8_t> write_menu(const std::vector<MenuItem>& items);
std::vector<uint8_t> write_menuex(const std::vector<MenuItem>& items);

} // namespace kvt::rc
