// PLAN.TXT: where it is kept among the configuration directories, and its reading and writing
// (at most 4096 bytes either way).
#pragma once

#include <optional>
#include <string>

namespace fingerd {

inline constexpr size_t plan_file_limit = 4096;
inline constexpr int editor_limit = 4086;

struct PlanLocation {
    std::string found_path;      // the PLAN.TXT the plan is read from, "" when there is none
    std::string save_path;       // where Save Plan writes it, "" when nowhere can be written
    bool no_config_list = false; // the KVT_CFG list is missing or empty
};

// The plan is read from the first KVT_CFG directory that holds PLAN.TXT, and saved in the
// first one that can be written: the user's own directory under the root, never the shipped
// directory beside the programs while the user's comes first.
PlanLocation locate_plan();

// The file's first 4096 bytes; nothing when it cannot be opened.
std::optional<std::string> read_plan(const std::string& path);
// Replaces the file by a temporary one written beside it; false (the old file kept) on failure.
bool write_plan(const std::string& path, const std::string& text);

} // namespace fingerd
