// What each OpenVPN directive means for the sing-box OpenVPN client endpoint: refused, inline
// only, a script hook, accepted without effect, translated into an endpoint option, or unknown
// (reported back as ignored).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/openvpn_syntax.hpp"
#include "import/reader_error.hpp"
#include "result.hpp"

namespace zorv::importer {

struct OpenVpnRemote {
  std::string host;                   // as written
  std::optional<std::uint16_t> port;  // 1 to 65535
  std::optional<std::string> proto;   // a mapped protocol name ("udp", "tcp4", ...)
};

// The working state of one profile import. A later directive writing the same key replaces the
// earlier value; remotes accumulate.
struct ProfileState {
  nlohmann::json options = nlohmann::json::object();  // becomes the endpoint object
  nlohmann::json tls = nlohmann::json::object();      // becomes endpoint "tls"
  std::vector<OpenVpnRemote> remotes;
  std::uint16_t default_port = 1194;
  std::optional<std::string> global_proto;
  std::optional<std::string> key_direction;   // "server" or "client"
  std::optional<std::string> wrap_type;       // "tls_auth", "tls_crypt" or "tls_crypt_v2"
  std::optional<std::string> wrap_direction;  // "server" or "client"
  bool credentials_directive = false;
  bool scripts_seen = false;
  bool compression_on = false;
  std::vector<std::string> ignored;  // unknown directive names, first-seen order, each once
};

// Applies one directive (name already in normal form). Details name the directive, never a value
// that could be key material.
Result<void, ReaderError> apply_openvpn_directive(ProfileState& state, const OpenVpnDirective& directive);

}  // namespace zorv::importer
