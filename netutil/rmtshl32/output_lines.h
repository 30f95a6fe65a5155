// Received remote-shell output split into lines: a tab becomes a blank, CR LF and CR NUL end
// a line as LF does, a CR before any other byte is dropped; the pending CR and the partial
// line carry over from one block to the next.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rsh {

// The line buffer holds 255 characters: a longer line goes out in pieces of that length.
inline constexpr size_t line_limit = 255;

class OutputLines {
  public:
    using Sink = std::function<bool(const std::string&)>; // false: stop receiving
    explicit OutputLines(Sink sink) : sink_(std::move(sink)) {}

    // False once the sink took no more.
    bool feed(std::string_view block);
    // Writes out a partial last line.
    bool flush();

  private:
    bool end_line();
    Sink sink_;
    std::string line_;
    bool after_cr_ = false;
};

// The request's bytes: "0", the local user, the remote user and the command, each ended by NUL.
std::string build_request(const std::string& local_user, const std::string& remote_user,
                          const std::string& command);

} // namespace rsh
