// Test-only: an address from a literal the test knows to be valid.
#pragma once

#include <string_view>

#include "mapper/ip_literal.hpp"

namespace zorv::helper::testing {

inline IpAddress parse(std::string_view text) { return *mapper::parse_ip_literal(text); }

}  // namespace zorv::helper::testing
