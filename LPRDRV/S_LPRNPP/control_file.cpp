// The control file: host, job name, user, then the data file to print as plain text and
// unlink, and the copies when there are more than one.
#include "control_file.h"

#include <cstdio>

namespace kvt::lpr {

std::string job_file_stem(int job_number, std::string_view local_host) {
    char number[8];
    snprintf(number, sizeof(number), "%03d", job_number % 1000);
    return "fA" + std::string(number) + std::string(local_host);
}

std::string BuildControlFile(size_t size, const ControlFields& job) {
    std::string out;
    auto pair = [&](char first, char second, std::string_view text) {
        if (text.empty()) return;
        std::string lines;
        lines += first;
        lines.append(text) += '\n';
        lines += second;
        lines.append(text) += '\n';
        if (out.size() + lines.size() + 1 <= size) out += lines;
    };
    pair('H', 'C', job.local_host);
    pair('J', 'N', job.document);
    pair('P', 'L', job.user);
    pair('f', 'U', "d" + std::string(job.stem));
    if (job.copies >= 2) {
        std::string line = "#" + std::to_string(job.copies) + "\n";
        if (out.size() + line.size() + 1 <= size) out += line;
    }
    return out;
}

} // namespace kvt::lpr
