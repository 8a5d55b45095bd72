#include "attempts/report_fields.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>

#include "json/readers.hpp"
#include "json/small_parsers.hpp"
#include "text.hpp"

namespace zorv::attempts {
namespace {

using Json = nlohmann::json;
using zorv::json::find_at_path;
using zorv::json::KeyPath;

constexpr std::size_t kMaxTransportChars = 32;
constexpr std::size_t kMaxNodeLabelChars = 64;
constexpr std::size_t kMaxAlpnEntries = 4;
constexpr std::int64_t kMaxReportMs = 600'000;
constexpr std::string_view kNameSeparator = " \u00B7 ";

const Json& config_of(const Json& payload) {
  static const Json kEmpty = Json::object();
  const Json* config = find_at_path(payload, {"config"});
  return config != nullptr && config->is_object() ? *config : kEmpty;
}

const std::string* string_at(const Json& value, KeyPath path) {
  const Json* found = find_at_path(value, path);
  return found != nullptr && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::int64_t> integer_at(const Json& value, KeyPath path) {
  const Json* found = find_at_path(value, path);
  if (found == nullptr) return std::nullopt;
  if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
  if (found->is_number_unsigned()) {
    const auto u = found->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

std::string_view strip_brackets(std::string_view host) {
  const auto first = host.find_first_not_of("[]");
  if (first == std::string_view::npos) return {};
  const auto last = host.find_last_not_of("[]");
  return host.substr(first, last - first + 1);
}

bool is_dropped_from_label(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'<' || c == U'>'; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::optional<Endpoint> read_endpoint(const Json& payload) {
  const Json& config = config_of(payload);
  if (const std::string* endpoint = string_at(config, {"peer", "endpoint"})) {
    const std::string_view text = *endpoint;
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return Endpoint{std::string(text), std::nullopt};
    return Endpoint{std::string(strip_brackets(text.substr(0, colon))),
                    zorv::json::parse_signed_decimal(text.substr(colon + 1))};
  }
  if (const std::string* host = string_at(config, {"server", "host"})) {
    return Endpoint{*host, integer_at(config, {"server", "port"})};
  }
  return std::nullopt;
}

std::string transport_label(const Json& payload) {
  const std::string* transport = string_at(payload, {"transport"});
  if (transport == nullptr) return "OTHER";
  if (*transport == "XRAY") {
    const Json& config = config_of(payload);
    const std::string* network_text = string_at(config, {"network"});
    const std::string* security_text = string_at(config, {"security"});
    const std::string_view network = network_text != nullptr ? std::string_view(*network_text) : "tcp";
    const std::string_view security = security_text != nullptr ? std::string_view(*security_text) : "reality";
    if (network == "ws") return "VLESS_WS";
    if (network == "grpc") return "VLESS_GRPC";
    if (network == "xhttp") return "VLESS_XHTTP";
    if (network == "httpupgrade") return "VLESS_HTTPUPGRADE";
    return security == "reality" ? "VLESS_REALITY" : "VLESS";
  }
  std::string label;
  for (char c : *transport) {
    if (label.size() == kMaxTransportChars) break;
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (kept) label.push_back(text::to_ascii_upper(c));
  }
  return label;
}

Json transport_details(const Json& payload) {
  const Json& config = config_of(payload);
  Json details = Json::object();
  if (const std::string* sni = string_at(config, {"server", "sni"})) details["sni"] = *sni;
  if (const Json* alpn = find_at_path(config, {"server", "alpn"}); alpn != nullptr && alpn->is_array()) {
    const auto count = std::min(alpn->size(), kMaxAlpnEntries);
    details["alpn"] = Json(alpn->begin(), alpn->begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (const std::string* fingerprint = string_at(config, {"server", "fp"})) details["fingerprint"] = *fingerprint;
  const std::string* transport = string_at(payload, {"transport"});
  if (transport != nullptr && *transport == "HYSTERIA2") {
    details["obfs"] = config.contains("obfs") || find_at_path(config, {"server", "obfs"}) != nullptr;
  }
  return details;
}

std::string node_label(std::string_view display_name) {
  const auto separator = display_name.rfind(kNameSeparator);
  const std::string base =
      text::to_valid_utf8(separator == std::string_view::npos ? display_name : display_name.substr(0, separator));
  std::u32string kept;
  for (char32_t c : text::decode_utf8(base).value_or(std::u32string{})) {
    if (kept.size() == kMaxNodeLabelChars) break;
    if (!is_dropped_from_label(c)) kept.push_back(c);
  }
  return text::encode_utf8(kept);
}

std::string_view classify_engine_error(std::string_view error_text) {
  const std::string t = text::to_ascii_lower(error_text);
  if (contains(t, "reality") && (contains(t, "verif") || contains(t, "invalid"))) return "reality_verify_failed";
  if (contains(t, "tls") && contains(t, "handshake") && contains(t, "timeout")) return "tls_handshake_timeout";
  if (contains(t, "tls:")) return "tls_handshake_failed";
  if (contains(t, "tls") && contains(t, "handshake")) return "tls_handshake_failed";
  if (contains(t, "no recent network activity")) return "quic_handshake_timeout";
  if (contains(t, "quic") && contains(t, "timeout")) return "quic_handshake_timeout";
  if (contains(t, "auth") && (contains(t, "fail") || contains(t, "401") || contains(t, "reject"))) {
    return "auth_rejected";
  }
  if (contains(t, "connection refused")) return "connection_refused";
  if (contains(t, "network is unreachable") || contains(t, "no route to host")) return "network_unreachable";
  if (contains(t, "no such host") || contains(t, "lookup ") || contains(t, "dns")) return "dns_failed";
  if (contains(t, "i/o timeout") || (contains(t, "dial") && contains(t, "timeout"))) return "dial_timeout";
  if (contains(t, "eof") || contains(t, "connection reset") || contains(t, "broken pipe")) return "eof_reset";
  return "other";
}

std::string client_time_text(std::int64_t unix_ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> when{milliseconds{unix_ms}};
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{when - day};
  std::array<char, 40> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
  return buffer.data();
}

std::int64_t clamp_report_ms(std::int64_t ms) { return std::clamp<std::int64_t>(ms, 0, kMaxReportMs); }

}  // namespace zorv::attempts
