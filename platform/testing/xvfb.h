// A private Xvfb server for one test: it picks a free display number itself and is ended by
// its pid when the object goes.
#pragma once

#include <string>
#include <sys/types.h>

namespace kvt::testing {

class Xvfb {
  public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // The Xvfb program on PATH, empty when it is not installed.
    static std::string program();

    // The screen the next start makes, 1024x768 unless set.
    void set_screen_size(int width, int height);

    // Starts a 24-bit server and waits (bounded) until it announces its display; false
    // with the reason in *why when it did not come up.
    bool start(std::string* why);
    // start, and the platform's windows pointed at the server (DISPLAY and KVT_DISPLAY), for a
    // test whose windows are to show on it.
    bool start_as_display(std::string* why);
    void stop();

    // ":N", once started.
    const std::string& display_name() const { return display_name_; }

  private:
    pid_t server_ = -1;
    std::string screen_ = "1024x768x24";
    std::string display_name_;
};

} // namespace kvt::testing
