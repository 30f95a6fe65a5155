// The LPD control file of one job and the names of its data and control files.
#pragma once

#include <string>
#include <string_view>

namespace kvt::lpr {

struct ControlFields {
    std::string_view local_host;
    std::string_view document;
    std::string_view user;
    std::string_view stem; // "fA002myhost"
    int copies = 1;
};

// "fA" with the job number in three digits and the local host name.
std::string job_file_stem(int job_number, std::string_view local_host);

// The control file's lines, each pair only when its text is non-empty and the pair with a
// terminating NUL still fits in a buffer of the size; the texts are the caller's, already
// checked for the wire.
std::string BuildControlFile(size_t size, const ControlFields& job);

} // namespace kvt::lpr
