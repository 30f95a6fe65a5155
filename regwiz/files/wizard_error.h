// The wizard's report of bad screen or sequence files: the file and line it came from and
// what is wrong, and the small result type its readers hand back.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace regwiz {

struct WizardError {
    std::string file; // as the wizard named it (a DOS path)
    int line = 0;     // 1-based; 0 when the fault is the file as a whole
    std::string text;

    // "FILE, line N: text", or "FILE: text" without a line.
    std::string describe() const {
        if (line > 0) return file + ", line " + std::to_string(line) + ": " + text;
        return file + ": " + text;
    }
};

template <class T> class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(WizardError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const WizardError& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, WizardError> state_;
};

} // namespace regwiz
