// Reading a program's About box as the user sees it: the caption, the product and notice lines,
// the registered owner and company, the first row of the version table, whether its icon is drawn
// and the pixels of its logo. The version box and the older box built from a description are both
// read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvt::testing {

struct AboutBoxSeen {
    std::string caption, product, notice, owner, company, row_name, row_version;
    int icon_pixels = 0; // pixels of the icon's control other than the dialog's face
    // The logo's control as painted: its size and its pixels (COLORREF), row by row.
    int logo_width = 0, logo_height = 0;
    std::vector<std::uint32_t> logo;
};

// Answers the next box captioned `caption`: repainted, read into the result and closed with OK.
// The result is filled once the box has been shown.
std::shared_ptr<AboutBoxSeen> read_about_box(const std::string& caption);

} // namespace kvt::testing
