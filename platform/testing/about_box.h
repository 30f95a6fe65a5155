// Reading a program's About box as the user sees it: the caption, the product and notice lines,
// the registered owner and company, the first row of the version table and whether its icon is
// drawn.
#pragma once

#include <memory>
#include <string>

namespace kvt::testing {

struct AboutBoxSeen {
    std::string caption, product, notice, owner, company, row_name, row_version;
    int icon_pixels = 0; // pixels of the icon's control other than the dialog's face
};

// Answers the next box captioned `caption`: repainted, read into the result and closed with OK.
// The result is filled once the box has been shown.
std::shared_ptr<AboutBoxSeen> read_about_box(const std::string& caption);

} // namespace kvt::testing
