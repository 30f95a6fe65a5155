// The system calls a local tree copy makes for each file, made by a bare loop that does
// nothing else: what the copy's rate would be if the layer's own code cost nothing. With
// `share_and_checks` the loop also takes the share-mode locks (claim and test for each of the
// two files, the release at each close) and the destination directory's two status checks
// around the create that keep case-insensitive names current; without it, only what cp itself
// needs is left.
#pragma once

#include <string>

namespace volsw32_bench {

// Copies each file of from/<directory>/ to to/<directory>/ (one level of directories below
// from, as the benchmark's tree has them); lock_table is a file for the share-mode locks.
// False when a call fails.
bool bare_calls_copy(const std::string& from, const std::string& to, const std::string& lock_table,
                     bool share_and_checks);

} // namespace volsw32_bench
