// The headless display backend: top-level windows exist only as their surfaces, which tests
// read back or write to PNG files. Each window keeps a log of what it was asked to show, so
// that tests can see how much a change sent.
#include "display/display_backend.h"

#include "user/window.h"

#include <deque>
#include <iterator>
#include <string>

namespace kvt::display {
namespace {

// Enough for any test's look at the latest frames; older sends are dropped.
constexpr size_t kept_sends = 4096;

class HeadlessPresenter final : public kvt::user::Presenter {
  public:
    void show() override { state_.shown = true; }
    void hide() override { state_.shown = false; }
    void move(const RECT& window_rect) override { state_.rect = window_rect; }
    void present(cairo_surface_t*, const RECT& dirty) override { log({&dirty, 1}, false, 0, 0); }
    void present_parts(cairo_surface_t*, std::span<const RECT> parts) override {
        log(parts, false, 0, 0);
    }
    void scroll(cairo_surface_t*, std::span<const RECT> moved, int dx, int dy) override {
        log(moved, true, dx, dy);
    }
    void set_title(std::string_view title) override { title_ = title; }

    std::vector<kvt::user::HeadlessSend> take_sends() {
        std::vector<kvt::user::HeadlessSend> taken(std::make_move_iterator(sends_.begin()),
                                                   std::make_move_iterator(sends_.end()));
        sends_.clear();
        return taken;
    }

  private:
    void log(std::span<const RECT> parts, bool moved, int dx, int dy) {
        if (parts.empty()) return;
        ++state_.presents;
        if (sends_.size() >= kept_sends) sends_.pop_front();
        sends_.push_back({{parts.begin(), parts.end()}, moved, dx, dy});
    }

    kvt::user::HeadlessState state_;
    std::string title_;
    std::deque<kvt::user::HeadlessSend> sends_;
};

} // namespace

std::unique_ptr<kvt::user::Presenter> make_headless_presenter(HWND) {
    return std::make_unique<HeadlessPresenter>();
}

std::vector<kvt::user::HeadlessSend> take_headless_sends(HWND hwnd) {
    std::lock_guard lock(kvt::user::window_lock());
    kvt::user::WindowPtr w = kvt::user::peek_window(hwnd);
    if (!w || !w->presenter) return {};
    auto* headless = dynamic_cast<HeadlessPresenter*>(w->presenter.get());
    return headless ? headless->take_sends() : std::vector<kvt::user::HeadlessSend>{};
}

} // namespace kvt::display
