/*
 * Builds the policy text; script-src must stay the last directive, because the hashes are appended
 * to the end of the string.
 */
#include "startup/content_policy.hpp"

namespace zorv::startup {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string policy =
      "default-src 'self'; img-src 'self' data: asset:; style-src 'self' 'unsafe-inline'; connect-src ipc:; "
      "script-src 'self'";
  for (std::string_view hash : script_hashes) {
    policy += ' ';
    policy += hash;
  }
  return policy;
}

}  // namespace zorv::startup
