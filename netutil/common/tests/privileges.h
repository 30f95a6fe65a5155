// Test support: a root test process that gives up one privilege (a capability), as an ordinary
// user lacks it, while it keeps reading and writing the test's own root-owned directories.
#pragma once

namespace netutil_test {

// Drops the capability (CAP_NET_RAW, CAP_NET_BIND_SERVICE, ...) from this process for good;
// false when it could not.
bool give_up_capability(int capability);

} // namespace netutil_test
