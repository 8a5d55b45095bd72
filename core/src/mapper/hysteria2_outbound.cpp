#include "mapper/proxy_outbounds.hpp"

namespace zorv::mapper {
namespace {

constexpr std::size_t kMaxPortEntries = 16;
constexpr std::int64_t kMinHopIntervalSeconds = 5;
constexpr std::int64_t kMaxHopIntervalSeconds = 3600;
constexpr std::int64_t kDefaultMbps = 100;

std::string read_password_with_username(const Json& config, std::string password) {
  const auto username = first_string_of(config, {{"user", "username"}, {"username"}});
  if (username && !password.starts_with(*username + ":")) password = *username + ":" + password;
  return password;
}

void add_bandwidth(const Json& config, Json& outbound) {
  const auto up = first_int_of(config, {{"upMbps"}, {"up_mbps"}, {"server", "upMbps"}, {"server", "up_mbps"}});
  const auto down =
      first_int_of(config, {{"downMbps"}, {"down_mbps"}, {"server", "downMbps"}, {"server", "down_mbps"}});
  // A found 0 counts as found: the link import writes 0 for "no rate given", meaning no limit.
  const bool any_found = up.has_value() || down.has_value();
  const std::int64_t up_mbps = any_found ? up.value_or(0) : kDefaultMbps;
  const std::int64_t down_mbps = any_found ? down.value_or(0) : kDefaultMbps;
  if (up_mbps > 0) outbound["up_mbps"] = up_mbps;
  if (down_mbps > 0) outbound["down_mbps"] = down_mbps;
}

Result<void, MapperError> add_ports(const Json& config, std::uint16_t port, Json& outbound) {
  const auto entries = json::get_json_str_list(config, {"server", "ports"});
  if (!entries) {
    outbound["server_port"] = port;
    return {};
  }
  if (entries->size() > kMaxPortEntries) return MapperError::invalid_field("server.ports");
  auto ranges = map_server_ports(*entries);
  if (!ranges) return ranges.error();
  if (ranges->empty()) {
    outbound["server_port"] = port;
    return {};
  }
  outbound["server_ports"] = std::move(*ranges);
  if (const auto interval = json::get_json_int(config, {"server", "hopIntervalSeconds"})) {
    if (*interval < kMinHopIntervalSeconds || *interval > kMaxHopIntervalSeconds) {
      return MapperError::invalid_field("server.hopIntervalSeconds");
    }
    outbound["hop_interval"] = std::to_string(*interval) + "s";
  }
  return {};
}

Result<void, MapperError> add_obfs(const Json& config, Json& outbound) {
  const Json* obfs = json::find_at_path(config, {"obfs"});
  if (obfs == nullptr) obfs = json::find_at_path(config, {"server", "obfs"});
  std::optional<std::string> password;
  if (obfs != nullptr && obfs->is_object()) {
    // An obfs object without a password means no obfuscation; the loose keys are not consulted.
    password = first_string_of(*obfs, {{"password"}, {"salamanderPassword"}, {"salamander_password"}});
    if (!password) return {};
    const std::string type = json::get_json_str(*obfs, {"type"}).value_or("salamander");
    if (type != "salamander") return MapperError::unsupported_transport("obfs " + type);
  } else {
    password = first_string_of(
        config, {{"obfsPassword"}, {"obfs_password"}, {"server", "obfsPassword"}, {"server", "obfs_password"}});
    if (!password) return {};
  }
  outbound["obfs"] = {{"type", "salamander"}, {"password", std::move(*password)}};
  return {};
}

}  // namespace

Result<MapperParts, MapperError> map_hysteria2_outbound(const Json& config, const HostResolver& resolve_host) {
  auto server = read_server_endpoint(config);
  if (!server) return server.error();
  auto password = first_string_of(config, {{"user", "password"}, {"user", "auth"}, {"password"}, {"auth"}});
  if (!password) return MapperError::invalid_field("user.password");
  std::string full_password = read_password_with_username(config, std::move(*password));
  const std::string server_name = json::get_json_str(config, {"server", "sni"}).value_or(server->host);

  auto address = resolve_host(server->host);
  if (!address) return address.error();

  Json outbound = {{"type", "hysteria2"},
                   {"tag", kProxyTag},
                   {"server", format_ip_text(*address)},
                   {"password", std::move(full_password)},
                   {"tls", map_tls(config, server_name)}};
  add_bandwidth(config, outbound);
  if (auto ports = add_ports(config, server->port, outbound); !ports) return ports.error();
  if (auto obfs = add_obfs(config, outbound); !obfs) return obfs.error();
  return proxy_parts(std::move(outbound), *address, config, false);
}

}  // namespace zorv::mapper
