// Where in a script something was found, and the error that stops a compilation there.
// The compiler reports the first error with its file and line and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace kvt::rc {

struct SourceLocation {
    std::string file;
    int line = 0;
};

class CompileError : public std::runtime_error {
  public:
    CompileError(const SourceLocation& where, const std::string& message)
        : std::runtime_error(format(where, message)) {}

  private:
    static std::string format(const SourceLocation& where, const std::string& message) {
        return where.file + ":" + std::to_string(where.line) + ": error: " + message;
    }
};

} // namespace kvt::rc
