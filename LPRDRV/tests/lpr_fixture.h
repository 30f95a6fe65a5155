// What the LPR tests share: a private network namespace (the client always talks to port 515
// from reserved ports, which takes root and a loopback of the test's own), the two providers
// installed as the router and spooler find them, and a port connected to a queue.
#pragma once

#include <string>
#include <vector>

namespace lpr_testing {

// Enters a network namespace of its own with its loopback up; false (with the reason) when
// the process may not.
bool enter_private_network(std::string& why);

// Names KVTLPR to the network router, writes the suite's settings file with the given
// KVTNetwork lines and has KVTLPR register KVTNPP with the spooler (capability 3).
void install_providers(const std::string& settings);

// Prints one raw document through the spooler on the port; the last error after the end of
// the document, or a failure description.
struct PrintResult {
    bool opened = false;
    bool ended = false;
    unsigned long error = 0;
};
PrintResult print_document(const char* port, const char* document, const std::string& data);

// The spool files ("DFA*.TMP") in a directory of the root ("c", "c/TEMP").
std::vector<std::string> spool_files_in(const std::string& root_relative);
// The spool files left in the current directory or the temporary directory.
int spool_files_left();

std::string local_host();

} // namespace lpr_testing
