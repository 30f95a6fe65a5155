// The list of queues (the Aliases key of the server's section) and the per-queue settings the
// panel moves around: counting, adding, removing and renaming queues, and the spool directory
// a new queue is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lpdpanel {

std::vector<std::string> queue_names();
bool has_queue(std::string_view name);
// Adds the name to Aliases and writes the queue's Printer value; false when the settings file
// refused either.
bool add_queue(const std::string& name, const std::string& printer);
void remove_queue_name(std::string_view name);
// The queue's whole section goes, then its name.
void delete_queue(const std::string& name);
// Moves every setting of the old section to the new one (the old section goes) and renames
// the queue in Aliases.
void rename_queue_settings(const std::string& old_name, const std::string& new_name);

// Where a new queue's files go: the first writable SPOOL directory (else the temporary
// directory) and the queue's name cut to eight characters; a directory another queue already
// spools into gets a numbered name instead, so two queues never share their files.
std::string new_spool_directory(const std::string& queue);

// A queue setting as text, with a default.
std::string queue_setting(const std::string& queue, const char* key, const char* fallback = "");

} // namespace lpdpanel
