// Test support for the network utilities: a network namespace of the test's own, where the
// well-known ports (79, 514, 517) are free and nothing leaves the machine.
#pragma once

#include <string>

namespace netutil_test {

// Moves the calling process (a test runs in a process of its own) into a new network
// namespace with its loopback up. Empty on success, else why not (for a skip message).
std::string enter_private_network();

} // namespace netutil_test
