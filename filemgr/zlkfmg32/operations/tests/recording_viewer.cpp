// A viewer program for the tests: appends the arguments it was started with, one a line and
// then an empty line, to the file named by ZLKFMG32_VIEWER_RECORD.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* record = std::getenv("ZLKFMG32_VIEWER_RECORD");
    if (!record) return 2;
    FILE* out = std::fopen(record, "a");
    if (!out) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fprintf(out, "\n");
    std::fclose(out);
    return 0;
}
