// The subnet mask of the first network adapter, as the registry's TCP/IP settings name it.
#pragma once

#include "winsock_binding.h"

#include <cstdint>
#include <optional>

namespace sysprobe {

// The mask in host byte order; nothing (with the reason logged) when it cannot be read.
std::optional<uint32_t> registry_subnet_mask(const WinsockEntries& ws);

} // namespace sysprobe
