// The Setup window's Fonts popup: its face items, Adjust to Fit, Reduce and Enlarge Font and
// the Fonts dialog, all editing the working profile's face and cell size through the view's
// font setup.
#pragma once

#include "font_setup.h"

#include "win/user.h"

#include <string>

namespace trmvue32 {

// The font setup over the working and the applied profile (one for the process).
FontSetup& SetupFonts();
// The Setup window's Fonts popup; null when the window has none.
HMENU SetupFontsMenu(HWND window);

// Opening the window: the face list, the popup's faces and size items, the applied face again.
void SetupFontsInitialise(HWND window);
// The popup opening: its face items rebuilt for the working face once faces are listed.
void SetupFontsPopupOpening(HWND window);
// A command of the popup; false when `id` is not one.
bool SetupFontsCommand(HWND window, int id);
// The status text of a face item; empty when `id` is not one.
std::string SetupFontsStatus(HWND window, UINT id);
// After a profile was loaded into the working profile (Open, or Reset with `charset_before`
// the working character set before it): the profile's face, its sizes and the menu checks.
void SetupFontsProfileOpened(HWND window);
void SetupFontsProfileReset(HWND window, std::uint8_t charset_before);
// The working character set changed from `charset_before` (the Emulation dialog's change of
// family): a face of the new set, its sizes and the menu checks.
void SetupFontsCharsetChanged(HWND window, std::uint8_t charset_before);
// Applying: the working size matched to the working face's sizes (fitted to the main window
// when the geometry changed and Adjust to Fit is on), the main window resized when the size
// changed, the menu checks. Runs before the working profile becomes the current one.
void SetupFontsApply(HWND window, bool geometry_changed);

} // namespace trmvue32
