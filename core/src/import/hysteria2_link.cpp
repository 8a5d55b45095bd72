// hysteria2:// and hy2:// links: password before the host, a port list with hopping, the
// salamander obfuscation and the bandwidth hints.
#include <array>

#include "import/handlers.hpp"
#include "import/host_check.hpp"
#include "import/hysteria2_params.hpp"
#include "import/link_options.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::size_t kMaxPortEntries = 16;
constexpr std::uint16_t kDefaultPort = 443;

// "allow_insecure" is deliberately absent: this link family never used it, so it is listed.
constexpr std::array<std::string_view, 9> kHysteria2Keys = {
    "sni", "peer", "insecure", "allowinsecure", "obfs", "obfs-password", "alpn", "pinsha256", "mport"};
constexpr std::array<std::string_view, 3> kHopIntervalKeys = {"hopinterval", "hop_interval", "hop-interval"};

struct PortPlan {
  std::uint16_t main_port = kDefaultPort;
  PortList ports;
  bool is_multi_port = false;
};

ImportResultOf<PortPlan> read_ports(const ShareLink& link) {
  PortPlan plan;
  if (link.port_text && !append_port_list(*link.port_text, plan.ports)) return import_error(INVALID_VALUE, "port");
  if (has_non_blank(link.query, "mport") && !append_port_list(*query_value(link.query, "mport"), plan.ports)) {
    return import_error(INVALID_VALUE, "mport");
  }
  if (plan.ports.size() > kMaxPortEntries) return import_error(INVALID_VALUE, "port");
  if (!plan.ports.empty()) {
    plan.main_port = first_port_of(plan.ports.front());
    plan.is_multi_port = plan.ports.size() >= 2 || is_port_range(plan.ports.front());
  }
  return plan;
}

// The hop interval and the key it came from; only a multi-port link reads it.
struct HopInterval {
  std::string key;
  std::uint32_t seconds = 0;
};

ImportResultOf<std::optional<HopInterval>> read_hop_interval(const QueryMap& query) {
  using Out = std::optional<HopInterval>;
  for (std::string_view key : kHopIntervalKeys) {
    if (!has_non_empty(query, key)) continue;
    const auto seconds = parse_hop_interval(*query_value(query, key));
    if (!seconds) return import_error(INVALID_VALUE, "hopInterval");
    return Out{HopInterval{std::string(key), *seconds}};
  }
  return Out{};
}

ImportStatus add_obfuscation(const QueryMap& query, nlohmann::json& server) {
  const std::string obfs = query_value_lowered(query, "obfs");
  if (obfs.empty() || obfs == "none") return {};
  if (obfs != "salamander") return import_error(UNSUPPORTED_OPTION, "obfs=" + obfs);
  if (!has_non_empty(query, "obfs-password")) return import_error(MISSING_FIELD, "obfs-password");
  server["obfs"] = {{"type", "salamander"}, {"password", std::string(*query_value(query, "obfs-password"))}};
  return {};
}

// The first of `keys` whose value parses; every key that parses counts as known.
std::uint32_t read_mbps(const QueryMap& query, std::array<std::string_view, 2> keys, KnownKeys& known) {
  std::optional<std::uint32_t> rate;
  for (std::string_view key : keys) {
    const auto parsed = parse_mbps(query_value(query, key));
    if (!parsed) continue;
    known.emplace(key);
    if (!rate) rate = parsed;
  }
  return rate.value_or(0);
}

}  // namespace

ImportResult import_hysteria2_link(const ShareLink& link) {
  if (!link.user_info || link.user_info->empty()) return import_error(MISSING_FIELD, "password");
  if (has_non_blank(link.query, "pinsha256")) return import_error(UNSUPPORTED_OPTION, "pinSHA256");
  if (auto pinned = reject_cert_pin_params(link.query); !pinned) return std::move(pinned).error();

  auto ports = read_ports(link);
  if (!ports) return std::move(ports).error();
  KnownKeys known = collect_known_params({kHysteria2Keys});
  std::optional<HopInterval> hop;
  if (ports->is_multi_port) {
    auto read = read_hop_interval(link.query);
    if (!read) return std::move(read).error();
    hop = std::move(*read);
    if (hop) known.insert(hop->key);
  }

  std::string_view sni = link.host;
  if (has_non_blank(link.query, "sni")) {
    sni = *query_value(link.query, "sni");
  } else if (has_non_blank(link.query, "peer")) {
    sni = *query_value(link.query, "peer");
  }
  if (auto valid = require_valid_host(sni, "sni"); !valid) return std::move(valid).error();

  const bool insecure = parse_query_flag(query_value(link.query, "insecure")) ||
                        parse_query_flag(query_value(link.query, "allowinsecure"));

  nlohmann::json server = {{"allowInsecure", insecure},
                           {"host", link.host},
                           {"ipv6Ready", false},
                           {"port", ports->main_port},
                           {"sni", std::string(sni)}};
  if (ports->is_multi_port) {
    server["ports"] = ports->ports;
    if (hop) server["hopIntervalSeconds"] = hop->seconds;
  }
  auto alpn = parse_alpn_list(query_value(link.query, "alpn"));
  if (!alpn) return std::move(alpn).error();
  if (*alpn) server["alpn"] = std::move(**alpn);
  if (auto obfs = add_obfuscation(link.query, server); !obfs) return std::move(obfs).error();
  server["up_mbps"] = read_mbps(link.query, {"upmbps", "up"}, known);
  server["down_mbps"] = read_mbps(link.query, {"downmbps", "down"}, known);

  nlohmann::json config = {
      {"protocol", "hysteria2"},
      {"server", std::move(server)},
      {"transport", "HYSTERIA2"},
      {"user", {{"password", *link.user_info}}},
  };
  return finish_link_import(link, PayloadTransport::kHysteria2, std::move(config), ports->main_port, known, insecure);
}

}  // namespace zorv::importer
