// Test support for the network utilities: a network namespace of the test's own, where the
// well-known ports (79, 514, 517) are free and nothing leaves the machine; and hosts of the
// test's own, each a process in namespaces of its own (network, host name, /etc/hosts), joined
// by a veth pair.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace netutil_test {

// Moves the calling process (a test runs in a process of its own) into a new network
// namespace with its loopback up. Empty on success, else why not (for a skip message).
std::string enter_private_network();

// Makes the calling process a host of its own: new network, host-name and mount namespaces,
// the host name `name`, the text `hosts` as its /etc/hosts (seen only by this process and the
// processes it starts) and its loopback up. Empty on success, else why not.
std::string become_host(const std::string& name, const std::string& hosts);

// Joins this process's network to that of `peer` (a process that became a host of its own) by
// a veth pair, `address` on this end and `peer_address` on the peer's, both up in one /24.
// Empty on success, else why not.
std::string join_by_veth(pid_t peer, const std::string& address, const std::string& peer_address);

// Waits until this network has an interface besides the loopback that is up: the peer's end
// of the pair, once joined.
bool wait_for_veth(std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace netutil_test
