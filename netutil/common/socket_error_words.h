// A Winsock error told in words for the utilities' messages, instead of its number.
#pragma once

#include <string>

namespace netutil {

// The sentence for a Winsock error code (10000 and up); an error without one is named by its
// number ("Socket error 10099.").
std::string socket_error_words(int wsa_error);

} // namespace netutil
