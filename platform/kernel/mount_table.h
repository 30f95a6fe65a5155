// The mount table of this process's mount namespace, read once and read again only when the
// kernel reports that it changed: drive types are asked for on every OpenFile.
#pragma once

#include <string>

namespace kvt {

// The file system type of the mount that holds a real (resolved) path; "" when unknown.
std::string mount_type_of(const std::string& real_path);

} // namespace kvt
