// Writes the shipped character-table files HOSTTOPC.MAP and PCTOHOST.MAP into a directory.
#include "national_tables.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Builds both character-table files in memory and writes them whole into the directory named by
// the one argument, replacing older copies; the exit code is 2 for wrong usage and 1 for a failed
// write.
template <typename Bytes> bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: charmapgen <directory>\n");
        return 2;
    }
    const std::string directory = argv[1];
    // The second file is not attempted once the first has failed.
    if (!write_file(directory + "/HOSTTOPC.MAP", trmvue32::HostToPcFileBytes()) ||
        !write_file(directory + "/PCTOHOST.MAP", trmvue32::PcToHostFileBytes())) {
        std::fprintf(stderr, "charmapgen: cannot write into %s\n", directory.c_str());
        return 1;
    }
    return 0;
}
