/*
 * Turns OpenVPN directives that carry a choice, a text or a number into keys of two JSON objects
 * in ProfileState: options for the endpoint and tls for its TLS part. A table pairs directive
 * names with handlers; the policy code merges it into its own lookup and calls a handler with the
 * state and the directive. A handler checks its arguments and writes normalised values, or returns
 * a ReaderError. Nothing is kept between calls except in the state, so the last directive to write
 * a key wins. The argument checks at the end also serve the policy's own handlers.
 */
#include "import/openvpn_option_rules.hpp"

#include <cstdint>
#include <optional>

#include "import/decimal_text.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using Status = Result<void, ReaderError>;

std::string duration_text(std::uint64_t seconds) { return std::to_string(seconds) + "s"; }

// Absent covers a missing argument, unreadable text and a number above max alike, so callers
// cannot tell these apart: mssfix falls back to its default, the other callers answer
// INVALID_VALUE.
std::optional<std::uint64_t> first_arg_number(const OpenVpnDirective& d, std::uint64_t max) {
  if (d.args.empty()) return std::nullopt;
  return parse_unsigned_decimal(d.args[0], max);
}

// --- enumerations -----------------------------------------------------------------------------

Status write_choice(nlohmann::json& target, std::string_view key, const OpenVpnDirective& d,
                    std::initializer_list<std::string_view> allowed) {
  // Checked first so that a missing value is MISSING_FIELD; pick_allowed_value alone would call it
  // INVALID_VALUE. "topology" alone gives the former, "auth-retry sometimes" the latter.
  if (auto r = require_first_arg(d); !r) return r;
  auto value = pick_allowed_value(d, allowed);
  if (!value) return value.error();
  target[std::string(key)] = std::move(*value);
  return {};
}

Status auth_retry(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.options, "auth_retry", d, {"none", "nointeract", "interact"});
}
Status topology(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.options, "topology", d, {"net30", "p2p", "subnet"});
}
Status allow_compression(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.options, "allow_compression", d, {"no", "asym", "yes"});
}
Status remote_cert_tls(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.tls, "remote_certificate_tls", d, {"server", "client"});
}
Status ns_cert_type(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.tls, "ns_certificate_type", d, {"server", "client"});
}
Status tls_cert_profile(ProfileState& s, const OpenVpnDirective& d) {
  return write_choice(s.tls, "certificate_profile", d, {"insecure", "legacy", "preferred", "suiteb"});
}

// --- texts ------------------------------------------------------------------------------------

Status cipher_fallback(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  s.options["data_ciphers_fallback"] = text::to_ascii_upper(d.args[0]);
  return {};
}

Status auth_digest(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  s.options["auth"] = text::to_ascii_upper(d.args[0]);
  return {};
}

Status data_ciphers(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  nlohmann::json list = nlohmann::json::array();
  const std::string upper = text::to_ascii_upper(d.args[0]);
  std::string_view rest = upper;
  while (true) {  // empty pieces stay: the endpoint decides what to make of them
    const std::size_t colon = rest.find(':');
    list.push_back(std::string(rest.substr(0, colon)));
    // The last piece has no colon after it. Leaving here matters: npos + 1 wraps to 0, so
    // remove_prefix would drop nothing and the loop would not end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  s.options["data_ciphers"] = std::move(list);
  return {};
}

Status write_tls_text(ProfileState& s, const OpenVpnDirective& d, std::string_view key) {
  if (auto r = require_first_arg(d); !r) return r;
  s.tls[std::string(key)] = d.args[0];
  return {};
}
Status tls_cipher(ProfileState& s, const OpenVpnDirective& d) { return write_tls_text(s, d, "cipher"); }
Status tls_groups(ProfileState& s, const OpenVpnDirective& d) { return write_tls_text(s, d, "groups"); }
Status remote_cert_eku(ProfileState& s, const OpenVpnDirective& d) {
  return write_tls_text(s, d, "remote_certificate_eku");
}

Status tls_version(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  const std::string& value = d.args[0];
  if (value != "1.0" && value != "1.1" && value != "1.2" && value != "1.3") return invalid_value(d.name);
  // Shared by both version directives: any name other than tls-version-min writes version_max, so
  // a new name in the table needs a look here.
  s.tls[d.name == "tls-version-min" ? "version_min" : "version_max"] = value;
  return {};
}

Status verify_x509_name(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  // Without a second argument the type is "subject". The type is case-free, so NAME-PREFIX is
  // stored as "name-prefix", while the name itself keeps its case.
  const std::string type = text::to_ascii_lower(d.args.size() >= 2 ? std::string_view(d.args[1]) : "subject");
  if (type != "subject" && type != "name" && type != "name-prefix") return invalid_value(d.name);
  s.tls["server_name"] = d.args[0];
  s.tls["server_name_type"] = type;
  return {};
}

// Each comma-separated piece is reduced to bare lower-case hex: 32 pairs written "AB:CD:..." take
// 95 characters and shrink to 64. The list is stored only after the last piece has passed, so a
// bad one leaves no partial list.
Status peer_fingerprint(ProfileState& s, const OpenVpnDirective& d) {
  if (auto r = require_first_arg(d); !r) return r;
  nlohmann::json list = nlohmann::json::array();
  std::string_view rest = d.args[0];
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string hex;
    for (char c : rest.substr(0, comma)) {
      if (c != ':') hex.push_back(text::to_ascii_lower(c));
    }
    // An empty piece has length 0 and fails, so a trailing comma refuses the directive, where
    // data-ciphers would keep an empty item.
    if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return invalid_value(d.name);
    }
    list.push_back(std::move(hex));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  s.tls["peer_fingerprint"] = std::move(list);
  return {};
}

Status remote_cert_ku(ProfileState& s, const OpenVpnDirective& d) {
  // Only the count matters here: an empty argument is kept, so a0 "" gives ["a0",""].
  if (d.args.empty()) return missing_field(d.name);
  s.tls["remote_certificate_ku"] = d.args;
  return {};
}

// --- numbers ----------------------------------------------------------------------------------

Status tun_mtu(ProfileState& s, const OpenVpnDirective& d) {
  const auto mtu = first_arg_number(d, kMaxU32);
  // Both ends are allowed: 576 and 65535 pass, 575 and 65536 do not. A missing argument is
  // INVALID_VALUE too, since first_arg_number hides the difference.
  if (!mtu || *mtu < 576 || *mtu > 65535) return invalid_value(d.name);
  s.options["mtu"] = *mtu;
  return {};
}

// Fragments below 68 bytes cannot carry an IPv4 header with options; 0 turns fragmenting off.
Status fragment(ProfileState& s, const OpenVpnDirective& d) {
  const auto size = first_arg_number(d, kMaxU32);
  if (!size || (*size >= 1 && *size <= 67)) return invalid_value(d.name);
  if (*size != 0) s.options["fragment"] = *size;
  return {};
}

Status reneg_sec(ProfileState& s, const OpenVpnDirective& d) {
  const auto seconds = first_arg_number(d, kMaxU64);
  if (!seconds) return invalid_value(d.name);
  if (*seconds == 0)
    s.options["renegotiate_disabled"] = true;
  else
    s.options["renegotiate_interval"] = duration_text(*seconds);
  return {};
}

// Counts stay JSON numbers over the full 64-bit range: 18446744073709551615 is stored exactly, and
// one more is refused.
Status write_count(ProfileState& s, const OpenVpnDirective& d, std::string_view key) {
  const auto n = first_arg_number(d, kMaxU64);
  if (!n) return invalid_value(d.name);
  s.options[std::string(key)] = *n;
  return {};
}
Status reneg_bytes(ProfileState& s, const OpenVpnDirective& d) { return write_count(s, d, "renegotiate_bytes"); }
Status reneg_pkts(ProfileState& s, const OpenVpnDirective& d) { return write_count(s, d, "renegotiate_packets"); }

// The unit goes into the text, so 10 is stored as "10s". Zero is accepted and gives "0s".
Status write_duration(ProfileState& s, const OpenVpnDirective& d, std::string_view key) {
  const auto n = first_arg_number(d, kMaxU64);
  if (!n) return invalid_value(d.name);
  s.options[std::string(key)] = duration_text(*n);
  return {};
}
Status ping(ProfileState& s, const OpenVpnDirective& d) { return write_duration(s, d, "ping_interval"); }
Status ping_restart(ProfileState& s, const OpenVpnDirective& d) { return write_duration(s, d, "ping_restart"); }
Status hand_window(ProfileState& s, const OpenVpnDirective& d) { return write_duration(s, d, "handshake_window"); }
Status tls_timeout(ProfileState& s, const OpenVpnDirective& d) { return write_duration(s, d, "tls_timeout"); }

Status keepalive(ProfileState& s, const OpenVpnDirective& d) {
  // Writes the same two keys as ping and ping-restart, so whichever line comes later wins. Exactly
  // two arguments are needed; "10 60" gives "10s" and "60s".
  if (d.args.size() != 2) return invalid_value(d.name);
  const auto interval = parse_unsigned_decimal(d.args[0], kMaxU64);
  const auto restart = parse_unsigned_decimal(d.args[1], kMaxU64);
  // Zero is refused here for either number, though ping and ping-restart accept it on their own.
  if (!interval || !restart || *interval == 0 || *restart == 0) return invalid_value(d.name);
  s.options["ping_interval"] = duration_text(*interval);
  s.options["ping_restart"] = duration_text(*restart);
  return {};
}

// A bare or unreadable size means the usual default of 1492.
Status mssfix(ProfileState& s, const OpenVpnDirective& d) {
  const std::uint64_t size = first_arg_number(d, kMaxU32).value_or(1492);
  // Returning here skips the mode, so "mssfix 0 mtu" writes the flag alone and an unknown mode
  // after 0 is not refused.
  if (size == 0) {
    s.options["mss_fix_disabled"] = true;
    return {};
  }
  s.options["mss_fix"] = size;
  if (d.args.size() >= 2) {
    const std::string mode = text::to_ascii_lower(d.args[1]);
    if (mode != "mtu" && mode != "fixed") return invalid_value(d.name);
    s.options["mss_fix_mode"] = mode;
  }
  return {};
}

Status explicit_exit_notify(ProfileState& s, const OpenVpnDirective& d) {
  // No input is refused: a missing or unreadable count becomes 1, and a negative one such as -2 is
  // kept with its sign.
  const std::optional<std::int64_t> count = d.args.empty() ? std::nullopt : parse_signed_decimal(d.args[0]);
  s.options["explicit_exit_notify"] = count.value_or(1);
  return {};
}

// The policy adds these after its own names with emplace, which keeps the first entry, so a name
// already used there would have no effect here.
constexpr OpenVpnRule kRules[] = {
    {"auth-retry", auth_retry},
    {"topology", topology},
    {"allow-compression", allow_compression},
    {"remote-cert-tls", remote_cert_tls},
    {"ns-cert-type", ns_cert_type},
    {"tls-cert-profile", tls_cert_profile},
    {"cipher", cipher_fallback},
    {"data-ciphers-fallback", cipher_fallback},
    {"auth", auth_digest},
    {"data-ciphers", data_ciphers},
    {"ncp-ciphers", data_ciphers},
    {"tls-cipher", tls_cipher},
    {"tls-groups", tls_groups},
    {"remote-cert-eku", remote_cert_eku},
    {"tls-version-min", tls_version},
    {"tls-version-max", tls_version},
    {"verify-x509-name", verify_x509_name},
    {"peer-fingerprint", peer_fingerprint},
    {"remote-cert-ku", remote_cert_ku},
    {"tun-mtu", tun_mtu},
    {"fragment", fragment},
    {"reneg-sec", reneg_sec},
    {"reneg-bytes", reneg_bytes},
    {"reneg-pkts", reneg_pkts},
    {"ping", ping},
    {"ping-restart", ping_restart},
    {"hand-window", hand_window},
    {"tls-timeout", tls_timeout},
    {"keepalive", keepalive},
    {"mssfix", mssfix},
    {"explicit-exit-notify", explicit_exit_notify},
};

}  // namespace

std::span<const OpenVpnRule> openvpn_option_rules() { return kRules; }

Result<void, ReaderError> require_first_arg(const OpenVpnDirective& d) {
  if (d.args.empty() || d.args[0].empty()) return missing_field(d.name);
  return {};
}

Result<std::string, ReaderError> pick_allowed_value(const OpenVpnDirective& d,
                                                    std::initializer_list<std::string_view> allowed) {
  // Only the argument is lower-cased, so the allowed words must be lower case. A missing argument
  // is looked up as empty text and ends as INVALID_VALUE unless the list holds an empty word.
  std::string value = d.args.empty() ? std::string() : text::to_ascii_lower(d.args[0]);
  for (std::string_view candidate : allowed) {
    if (candidate == value) return value;
  }
  return invalid_value(d.name);
}

Result<std::string, ReaderError> map_openvpn_proto(std::string_view value) {
  const std::string lower = text::to_ascii_lower(value);
  for (std::string_view same : {"udp", "udp4", "udp6", "tcp", "tcp4", "tcp6"}) {
    if (lower == same) return lower;
  }
  // The client forms lose their suffix, so "TCP-Client" gives "tcp". Server forms match nothing
  // and are refused with the value as written.
  if (lower == "tcp-client") return std::string("tcp");
  if (lower == "tcp4-client") return std::string("tcp4");
  if (lower == "tcp6-client") return std::string("tcp6");
  return unsupported_option("proto " + std::string(value));
}

Result<std::string, ReaderError> parse_key_direction(std::string_view value) {
  // Exact text, not a number: "01" is refused. The detail says key-direction even when the value
  // came from tls-auth.
  if (value == "0") return std::string("server");
  if (value == "1") return std::string("client");
  return invalid_value("key-direction");
}

}  // namespace zorv::importer
