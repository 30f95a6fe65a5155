// The headless display backend: top-level windows exist only as their surfaces, which tests
// read back or write to PNG files.
#include "display/display_backend.h"

#include <string>

namespace kvt::display {
namespace {

class HeadlessPresenter final : public kvt::user::Presenter {
  public:
    void show() override { state_.shown = true; }
    void hide() override { state_.shown = false; }
    void move(const RECT& window_rect) override { state_.rect = window_rect; }
    void present(cairo_surface_t*, const RECT&) override { ++state_.presents; }
    void set_title(std::string_view title) override { title_ = title; }

  private:
    kvt::user::HeadlessState state_;
    std::string title_;
};

} // namespace

std::unique_ptr<kvt::user::Presenter> make_headless_presenter(HWND) {
    return std::make_unique<HeadlessPresenter>();
}

} // namespace kvt::display
