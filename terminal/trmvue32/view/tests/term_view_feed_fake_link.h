// A session link for the view's tests: connected or not, the reads it was asked to arm, every
// write it took, and the holds a test sets.
#pragma once

#include "session_link.h"

#include <string>
#include <vector>

namespace trmvue32::testing {

class FakeLink : public SessionLink {
  public:
    bool connected() const override { return open; }
    bool arm_term_read() override {
        ++reads_armed;
        return true;
    }
    int term_write(int count, const char* bytes) override {
        writes.emplace_back(bytes, static_cast<std::size_t>(count));
        return count;
    }
    bool print_hold() const override { return print_held; }
    bool hold_screen() const override { return screen_held; }
    bool script_waiting_for_advise() const override { return script_waiting; }

    bool open = true;
    bool print_held = false;
    bool screen_held = false;
    bool script_waiting = false;
    int reads_armed = 0;
    std::vector<std::string> writes;
};

inline const unsigned char* bytes_of(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace trmvue32::testing
