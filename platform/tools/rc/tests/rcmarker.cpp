// Code that must not run when the library is only read as data: its constructor writes
// "constructor-ran" in the root.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor)) void leave_marker() {
    const char* root = std::getenv("KVT_ROOT");
    if (!root) return;
    std::string path = std::string(root) + "/constructor-ran";
    if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

} // namespace
