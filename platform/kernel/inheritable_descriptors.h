// Descriptors that a child started with bInheritHandles receives, as Win32 passes a process's
// inheritable handles: the ones the layer marked inheritable (Winsock's sockets are, as they
// are on Win32) stay open across the child's exec, and the child finds their numbers in its
// environment. Every other descriptor stays close-on-exec.
#pragma once

#include <string_view>
#include <vector>

namespace kvt {

inline constexpr std::string_view env_inherited_descriptors = "KVT_INHERITED_FDS";

void mark_inheritable(int fd);
void forget_inheritable(int fd);
// The descriptors marked now, for a child about to be started.
std::vector<int> inheritable_descriptors();

// The descriptors this process's parent passed on ("3,7" in the environment at load time),
// handed out once: whoever adopts them (Winsock's start-up) takes them all.
std::vector<int> take_inherited_descriptors();
// Called at load time with the environment's list; marks each one close-on-exec again, so
// that it goes no further unless it is passed on in turn.
void keep_inherited_descriptors(std::string_view list);

} // namespace kvt
