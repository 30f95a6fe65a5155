// The system report a SYSINFO field shows: system.inf in the base directory, written from
// the communications library's sysinfo.ini and the answer file's modem diagnostics, and
// read back as control text.
#pragma once

#include "bindings/outside_libraries.h"

#include <optional>
#include <string>

namespace regwiz {

// 0, or -1 when the report file cannot be created. Without a library the system
// information file is taken as it stands.
int WriteSystemReport(const std::string& base_directory, const std::string& answer_file,
                      CommsLibrary* comms);

// A text file as an edit control shows it: every line ended by a carriage return and a
// line feed. None when the file cannot be read.
std::optional<std::string> ReadFileToBlock(const std::string& path);

} // namespace regwiz
