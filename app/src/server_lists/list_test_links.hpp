// Share links for list bodies: distinct, importable, and mappable.
#pragma once

#include <string>

namespace zorv::server_lists::testing {

inline std::string vless_link(int n) {
  return "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@h" + std::to_string(n) +
         ".example.com:443?security=tls#Node%20" + std::to_string(n);
}

// `count` links, one per line, each ended by "\n".
inline std::string vless_lines(int count) {
  std::string body;
  for (int n = 1; n <= count; ++n) body += vless_link(n) + "\n";
  return body;
}

}  // namespace zorv::server_lists::testing
