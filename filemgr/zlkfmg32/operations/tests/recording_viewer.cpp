// A viewer program for the tests: appends the arguments it was started with, one a line and
// then an empty line, to the file named by ZLKFMG32_VIEWER_RECORD. The record goes in one
// appending write, so a reader that sees any of it sees all of it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("ZLKFMG32_VIEWER_RECORD");
    if (!record) return 2;
    std::string text;
    for (int i = 0; i < argc; ++i) text.append(argv[i]).push_back('\n');
    text.push_back('\n');
    const int out = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) return 3;
    const bool written = ::write(out, text.data(), text.size()) == ssize_t(text.size());
    ::close(out);
    return written ? 0 : 4;
}
