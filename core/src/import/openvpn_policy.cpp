/*
 * Looks up each directive by name in one hash table and runs the handler found there, which reads
 * the arguments and changes ProfileState or returns an error. The state is carried from one call
 * to the next, so directives must be applied in profile order: single values are replaced, remotes
 * pile up, and the boolean flags are only ever raised. An error does not undo what earlier
 * directives wrote. No key material is stored here, only its wrapping type and direction. Names
 * not in the table are not errors but are collected as ignored.
 */
#include "import/openvpn_policy.hpp"

#include <string_view>
#include <unordered_map>

#include "import/decimal_text.hpp"
#include "import/host_check.hpp"
#include "import/openvpn_option_rules.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using Handler = OpenVpnRule::Handler;

Result<void, ReaderError> refuse(ProfileState&, const OpenVpnDirective& d) { return unsupported_option(d.name); }

// Being in the table is what counts: an unlisted name would be reported as ignored.
Result<void, ReaderError> no_effect(ProfileState&, const OpenVpnDirective&) { return {}; }

Result<void, ReaderError> script_hook(ProfileState& state, const OpenVpnDirective&) {
  // The script is neither run nor stored; the flag only records that the profile has such a line.
  state.scripts_seen = true;
  return {};
}

// The endpoint can only take key material carried inside the profile.
Result<void, ReaderError> check_inline_arg(const OpenVpnDirective& d) {
  // A bare name passes too, as in "ca" alone. The detail for "ca ca.crt" is "ca file", without the
  // path.
  if (d.args.empty() || text::equals_ascii_ci(d.args[0], "[inline]")) return {};
  return unsupported_option(d.name + " file");
}

Result<void, ReaderError> inline_material(ProfileState&, const OpenVpnDirective& d) { return check_inline_arg(d); }

Result<void, ReaderError> tls_auth(ProfileState& state, const OpenVpnDirective& d) {
  if (auto r = check_inline_arg(d); !r) return r;
  state.wrap_type = "tls_auth";
  if (d.args.size() >= 2) {
    auto direction = parse_key_direction(d.args[1]);
    if (!direction) return direction.error();
    // Kept apart from key_direction: a profile with "key-direction 1" and "tls-auth [inline] 0"
    // ends with "client" there and "server" here.
    state.wrap_direction = *direction;
  }
  return {};
}

Result<void, ReaderError> tls_crypt(ProfileState& state, const OpenVpnDirective& d) {
  if (auto r = check_inline_arg(d); !r) return r;
  // One field holds all three wrap types, so the last such directive decides.
  state.wrap_type = d.name == "tls-crypt" ? "tls_crypt" : "tls_crypt_v2";
  return {};
}

// The entry is built locally and appended last, so a bad port or protocol adds nothing. Port and
// protocol not given stay absent instead of being filled from default_port and global_proto, which
// a later line may still change. Arguments after the third are not read.
Result<void, ReaderError> remote(ProfileState& state, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  OpenVpnRemote entry{d.args[0], std::nullopt, std::nullopt};
  if (!is_valid_host(entry.host)) return invalid_value("remote");
  if (d.args.size() >= 2) {
    const auto port = parse_unsigned_decimal(d.args[1], kMaxU16);
    // Zero parses, so it needs its own test. The limit above has already turned away values such
    // as 70000, so the cast cannot lose bits.
    if (!port || *port == 0) return invalid_value("remote");
    entry.port = static_cast<std::uint16_t>(*port);
  }
  if (d.args.size() >= 3) {
    auto proto = map_openvpn_proto(d.args[2]);
    if (!proto) return proto.error();
    entry.proto = std::move(*proto);
  }
  state.remotes.push_back(std::move(entry));
  return {};
}

Result<void, ReaderError> proto(ProfileState& state, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  auto mapped = map_openvpn_proto(d.args[0]);
  if (!mapped) return mapped.error();
  state.global_proto = std::move(*mapped);
  return {};
}

Result<void, ReaderError> port(ProfileState& state, const OpenVpnDirective& d) {
  const auto number = d.args.empty() ? std::nullopt : parse_unsigned_decimal(d.args[0], kMaxU16);
  // Serves port and rport. A missing argument is INVALID_VALUE under the name used, not
  // MISSING_FIELD.
  if (!number || *number == 0) return invalid_value(d.name);
  state.default_port = static_cast<std::uint16_t>(*number);
  return {};
}

Result<void, ReaderError> key_direction(ProfileState& state, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  auto direction = parse_key_direction(d.args[0]);
  if (!direction) return direction.error();
  state.key_direction = *direction;
  return {};
}

Result<void, ReaderError> auth_user_pass(ProfileState& state, const OpenVpnDirective&) {
  // The file argument is not read, so "auth-user-pass creds.txt" is accepted like the bare form.
  state.credentials_directive = true;
  return {};
}

// The endpoint is a layer-3 tunnel; a TAP device cannot be honoured.
Result<void, ReaderError> dev(ProfileState&, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  // A prefix match, because the device name may carry a number: TAP0 is refused, tun0 is accepted
  // and not stored.
  if (text::starts_with_ascii_ci(d.args[0], "tap")) return unsupported_option("dev tap");
  return {};
}

Result<void, ReaderError> dev_type(ProfileState&, const OpenVpnDirective& d) {
  if (!d.args.empty() && text::equals_ascii_ci(d.args[0], "tap")) return unsupported_option("dev tap");
  return {};
}

Result<void, ReaderError> switch_option(ProfileState& state, const OpenVpnDirective& d) {
  static const std::unordered_map<std::string_view, std::string_view> kKeys = {
      {"remote-random", "remote_random"}, {"route-nopull", "route_no_pull"}, {"block-ipv6", "block_ipv6"}};
  // at() throws for a name missing from kKeys, so this map and the names build_rule_table gives
  // this handler must be changed together. Arguments are not read.
  state.options[std::string(kKeys.at(d.name))] = true;
  return {};
}

Result<void, ReaderError> comp_lzo(ProfileState& state, const OpenVpnDirective& d) {
  // Only a bare directive means "adaptive"; an empty quoted argument matches no word and is
  // refused.
  const std::string value = d.args.empty() ? "adaptive" : text::to_ascii_lower(d.args[0]);
  if (value != "no" && value != "yes" && value != "adaptive" && value != "asym") return invalid_value(d.name);
  state.options["compression_lzo"] = value;
  // Raised but not lowered: a "no" after "yes" replaces the key and leaves the flag set.
  if (value != "no") state.compression_on = true;
  return {};
}

Result<void, ReaderError> compress(ProfileState& state, const OpenVpnDirective& d) {
  const std::string value = d.args.empty() ? "stub" : text::to_ascii_lower(d.args[0]);
  if (value == "lzo") {
    // "lzo" goes to the key that comp-lzo writes, not to "compression".
    state.options["compression_lzo"] = "yes";
    state.compression_on = true;
  } else if (value == "lz4" || value == "lz4-v2") {
    state.options["compression"] = value;
    state.compression_on = true;
  } else if (value == "stub" || value == "stub-v2") {
    // The stub forms are stored without raising compression_on.
    state.options["compression"] = value;
  } else {
    // An unlisted method is UNSUPPORTED_OPTION, with the word in lower case: ZSTD gives "compress
    // zstd".
    return unsupported_option("compress " + value);
  }
  return {};
}

constexpr std::string_view kRefused[] = {"mode",        "secret",           "pkcs12",
                                         "server",      "http-proxy",       "tls-server",
                                         "socks-proxy", "static-challenge", "http-proxy-option"};

constexpr std::string_view kScriptHooks[] = {"up",
                                             "down",
                                             "route-up",
                                             "ipchange",
                                             "route-pre-down",
                                             "tls-verify",
                                             "learn-address",
                                             "script-security",
                                             "auth-user-pass-verify",
                                             "client-connect",
                                             "client-disconnect"};

constexpr std::string_view kNoEffect[] = {"client",
                                          "tls-client",
                                          "pull",
                                          "nobind",
                                          "persist-key",
                                          "persist-tun",
                                          "persist-remote-ip",
                                          "resolv-retry",
                                          "verb",
                                          "mute",
                                          "mute-replay-warnings",
                                          "auth-nocache",
                                          "float",
                                          "block-outside-dns",
                                          "dhcp-option",
                                          "sndbuf",
                                          "rcvbuf",
                                          "route-method",
                                          "route-delay",
                                          "connect-retry",
                                          "connect-retry-max",
                                          "connect-timeout",
                                          "server-poll-timeout",
                                          "redirect-gateway",
                                          "register-dns",
                                          "push-peer-info",
                                          "tun-ipv6",
                                          "dev-node",
                                          "windows-driver",
                                          "route-metric",
                                          "setenv",
                                          "setenv-opt",
                                          "ignore-unknown-option",
                                          "auth-token-user",
                                          "machine-readable-output",
                                          "remote-random-hostname",
                                          "allow-pull-fqdn",
                                          "pull-filter",
                                          "tls-exit",
                                          "connect-freq"};

using RuleTable = std::unordered_map<std::string_view, Handler>;

// emplace keeps the first entry for a name, so on a clash the groups added earlier win and the
// option rules, added last, lose. The keys are views into string literals, which live as long as
// the program.
RuleTable build_rule_table() {
  RuleTable table;
  for (std::string_view name : kRefused) table.emplace(name, refuse);
  for (std::string_view name : kScriptHooks) table.emplace(name, script_hook);
  for (std::string_view name : kNoEffect) table.emplace(name, no_effect);
  for (std::string_view name : {"ca", "cert", "key"}) table.emplace(name, inline_material);
  table.emplace("tls-auth", tls_auth);
  table.emplace("tls-crypt", tls_crypt);
  table.emplace("tls-crypt-v2", tls_crypt);
  table.emplace("remote", remote);
  table.emplace("proto", proto);
  table.emplace("port", port);
  table.emplace("rport", port);
  table.emplace("key-direction", key_direction);
  table.emplace("auth-user-pass", auth_user_pass);
  table.emplace("dev", dev);
  table.emplace("dev-type", dev_type);
  for (std::string_view name : {"remote-random", "route-nopull", "block-ipv6"}) table.emplace(name, switch_option);
  table.emplace("comp-lzo", comp_lzo);
  table.emplace("compress", compress);
  for (const OpenVpnRule& rule : openvpn_option_rules()) table.emplace(rule.name, rule.handler);
  return table;
}

}  // namespace

Result<void, ReaderError> apply_openvpn_directive(ProfileState& state, const OpenVpnDirective& directive) {
  // Built once, on the first call; C++ makes that initialisation thread-safe.
  static const RuleTable kRules = build_rule_table();
  // The match is exact, so a name in upper case or with leading dashes would end up as ignored.
  if (const auto it = kRules.find(directive.name); it != kRules.end()) return it->second(state, directive);
  // A linear search keeps first-seen order with each name once.
  for (const std::string& seen : state.ignored) {
    if (seen == directive.name) return {};
  }
  state.ignored.push_back(directive.name);
  return {};
}

}  // namespace zorv::importer
