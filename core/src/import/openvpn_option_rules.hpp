// The OpenVPN directives that become endpoint or TLS options (enumerations, texts, numbers), and
// the value rules every directive rule shares.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "import/openvpn_policy.hpp"

namespace zorv::importer {

struct OpenVpnRule {
  using Handler = Result<void, ReaderError> (*)(ProfileState&, const OpenVpnDirective&);
  std::string_view name;
  Handler handler;
};

// The option rules ("auth-retry", "cipher", "tun-mtu", "keepalive", ...).
std::span<const OpenVpnRule> openvpn_option_rules();

// At least one argument and the first not empty, else MISSING_FIELD with the directive name.
Result<void, ReaderError> require_first_arg(const OpenVpnDirective& d);

// The first argument ASCII-lower-cased if it is one of `allowed`, else INVALID_VALUE with the name.
Result<std::string, ReaderError> pick_allowed_value(const OpenVpnDirective& d,
                                                    std::initializer_list<std::string_view> allowed);

// "udp", "tcp4-client", ... to the endpoint's network names; else UNSUPPORTED_OPTION "proto <value>".
Result<std::string, ReaderError> map_openvpn_proto(std::string_view value);

// "0" is the server side, "1" the client side; else INVALID_VALUE "key-direction".
Result<std::string, ReaderError> parse_key_direction(std::string_view value);

}  // namespace zorv::importer
