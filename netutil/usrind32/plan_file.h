// PLAN.TXT: where it is kept among the configuration directories, and its reading and writing
// (at most 4096 bytes either way).
#pragma once

#include <optional>
#include <string>

namespace fingerd {

inline constexpr size_t plan_file_limit = 4096;
inline constexpr int editor_limit = 4086;

struct PlanLocation {
    std::string path;            // "" when there is nowhere to save
    bool found = false;          // an existing PLAN.TXT
    bool no_config_list = false; // the KVT_CFG list is missing or empty
};

// The directory of KVT_CFG that holds PLAN.TXT, else the first directory of the list.
PlanLocation locate_plan();

// The file's first 4096 bytes; nothing when it cannot be opened.
std::optional<std::string> read_plan(const std::string& path);
// Replaces the file by a temporary one written beside it; false (the old file kept) on failure.
bool write_plan(const std::string& path, const std::string& text);

} // namespace fingerd
