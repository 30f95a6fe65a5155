// Help-file topics of the terminal's menu commands and of its dialogs' Help buttons.
#pragma once

#include <cstdint>

namespace trmvue32 {

inline constexpr std::uint32_t kHelpSetup = 58376;
inline constexpr std::uint32_t kHelpDisplay = 58381;
inline constexpr std::uint32_t kHelpFonts = 58382;
inline constexpr std::uint32_t kHelpTabs = 58385;
inline constexpr std::uint32_t kHelpCommunications = 58386;
inline constexpr std::uint32_t kHelpEmulation = 58387;
inline constexpr std::uint32_t kHelpKeyboard = 58391;
inline constexpr std::uint32_t kHelpColors = 58402;

// 0 when the command has no topic.
std::uint32_t HelpContextForCommand(std::uint16_t command);

} // namespace trmvue32
