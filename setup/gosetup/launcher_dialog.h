// The launcher's one dialog: the logo filling the client area, the language buttons laid over
// it (a language without its installation engine disabled) and Cancel.
#pragma once

#include "afx/bitmap_button.h"
#include "afx/dialog.h"

#include <array>
#include <string>

namespace gosetup {

class LauncherDialog : public afx::Dialog {
  public:
    // `directory`: the launcher's directory, without a trailing backslash.
    explicit LauncherDialog(std::string directory);
    ~LauncherDialog() override;

    // Whether a language's engine is on the medium.
    bool engine_exists(std::string_view folder) const;

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void lay_out();
    void paint();
    HPALETTE logo_palette() const;

    std::string directory_;
    HBITMAP logo_ = nullptr;
    int logo_width_ = 0, logo_height_ = 0;
    std::array<afx::BitmapButton, 11> buttons_;
};

} // namespace gosetup
