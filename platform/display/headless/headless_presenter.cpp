// The headless display backend: top-level windows exist only as their surfaces, which tests
// read back or write to PNG files. Each window keeps a log of what it was asked to show, so
// that tests can see how much a change sent.
#include "display/display_backend.h"

#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

namespace kvt::display {
namespace {

// Enough for any test's look at the latest frames; older sends are dropped.
constexpr size_t kept_sends = 4096;

class HeadlessPresenter;

// The headless windows of the process, for tests that ask what one was sent.
struct HeadlessWindows {
    std::mutex mutex;
    std::map<HWND, HeadlessPresenter*> presenters;
};

HeadlessWindows& headless_windows() {
    static auto* windows = new HeadlessWindows;
    return *windows;
}

class HeadlessPresenter final : public kvt::user::Presenter {
  public:
    explicit HeadlessPresenter(HWND hwnd) : hwnd_(hwnd) {
        std::lock_guard lock(headless_windows().mutex);
        headless_windows().presenters[hwnd_] = this;
    }
    ~HeadlessPresenter() override {
        std::lock_guard lock(headless_windows().mutex);
        headless_windows().presenters.erase(hwnd_);
    }
    HeadlessPresenter(const HeadlessPresenter&) = delete;
    HeadlessPresenter& operator=(const HeadlessPresenter&) = delete;

    void show(const kvt::user::PresentedWindow&) override { state_.shown = true; }
    void hide() override { state_.shown = false; }
    void move(const RECT& window_rect, const kvt::user::PresentedWindow&) override {
        state_.rect = window_rect;
    }
    void present(cairo_surface_t*, const RECT& dirty) override { log({&dirty, 1}, false, 0, 0); }
    void present_parts(cairo_surface_t*, std::span<const RECT> parts) override {
        log(parts, false, 0, 0);
    }
    void scroll(cairo_surface_t*, std::span<const RECT> moved, int dx, int dy) override {
        log(moved, true, dx, dy);
    }
    void set_title(std::string_view title) override { title_ = title; }

    // Under the windows' lock, which log() takes too.
    std::vector<kvt::user::HeadlessSend> take_sends() {
        std::vector<kvt::user::HeadlessSend> taken(std::make_move_iterator(sends_.begin()),
                                                   std::make_move_iterator(sends_.end()));
        sends_.clear();
        return taken;
    }

  private:
    void log(std::span<const RECT> parts, bool moved, int dx, int dy) {
        if (parts.empty()) return;
        std::lock_guard lock(headless_windows().mutex);
        ++state_.presents;
        if (sends_.size() >= kept_sends) sends_.pop_front();
        sends_.push_back({{parts.begin(), parts.end()}, moved, dx, dy});
    }

    HWND hwnd_;
    kvt::user::HeadlessState state_;
    std::string title_;
    std::deque<kvt::user::HeadlessSend> sends_;
};

} // namespace

std::unique_ptr<kvt::user::Presenter> make_headless_presenter(HWND hwnd) {
    return std::make_unique<HeadlessPresenter>(hwnd);
}

std::vector<kvt::user::HeadlessSend> take_headless_sends(HWND hwnd) {
    std::lock_guard lock(headless_windows().mutex);
    auto found = headless_windows().presenters.find(hwnd);
    if (found == headless_windows().presenters.end()) return {};
    return found->second->take_sends();
}

} // namespace kvt::display
