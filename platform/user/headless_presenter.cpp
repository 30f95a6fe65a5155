// The headless display backend: top-level windows exist only as their surfaces.
#include "presenter.h"

#include <string>

namespace kvt::user {
namespace {

class HeadlessPresenter final : public Presenter {
  public:
    void show() override { state_.shown = true; }
    void hide() override { state_.shown = false; }
    void move(const RECT& window_rect) override { state_.rect = window_rect; }
    void present(cairo_surface_t*, const RECT&) override { ++state_.presents; }
    void set_title(std::string_view title) override { title_ = title; }

  private:
    HeadlessState state_;
    std::string title_;
};

} // namespace

std::unique_ptr<Presenter> make_presenter(HWND) {
    return std::make_unique<HeadlessPresenter>();
}

} // namespace kvt::user
