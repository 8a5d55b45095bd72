/*
 * Folds the entries of a connections reply into a map with one route per node id.
 * read_routes_reply first rejects an unusable reply as a whole, then passes over single entries
 * without a node object or an integer id. route_of_node fills the descriptive fields and
 * healthy_latency_ms supplies the latency, each leaving unset what fails its check.
 */
#include "services/routes_reply.hpp"

#include <string>
#include <string_view>

#include "services/ip_literals.hpp"
#include "services/reply_members.hpp"

namespace zorv::services {
namespace {

bool is_route_tier(std::string_view tier) { return tier == "FREE" || tier == "VIP" || tier == "PREMIUM"; }

store::RouteInfo route_of_node(const nlohmann::json& node) {
  store::RouteInfo route;
  if (const std::string* tier = text_member(node, "tier"); tier != nullptr && is_route_tier(*tier)) route.tier = *tier;
  if (const std::string* host = text_member(node, "host"); host != nullptr && is_ip_address_literal(*host)) {
    route.address = *host;
  }
  // The limit is in bytes, so a UTF-8 name may reach it with fewer than 64 characters; a longer
  // name is dropped, not cut.
  if (const std::string* name = text_member(node, "name"); name != nullptr && name->size() <= kRouteNameMaxBytes) {
    route.name = *name;
  }
  return route;
}

std::optional<std::int64_t> healthy_latency_ms(const nlohmann::json& item) {
  const nlohmann::json& healthy = member(item, "healthy");
  if (!healthy.is_boolean() || !healthy.get<bool>()) return std::nullopt;
  const auto ms = integer_value(member(item, "latencyMs"));
  if (!ms || *ms < 0 || *ms >= kRouteLatencyBoundMs) return std::nullopt;
  return ms;
}

}  // namespace

std::optional<store::RouteMap> read_routes_reply(std::uint16_t status, const nlohmann::json& body) {
  if (!is_success(status) || !body.is_object()) return std::nullopt;
  const nlohmann::json& items = member(body, "items");
  if (!items.is_array()) return std::nullopt;

  store::RouteMap routes;
  for (const nlohmann::json& item : items) {
    const nlohmann::json& node = member(item, "node");
    if (!node.is_object()) continue;
    const auto number = integer_value(member(node, "id"));
    if (!number) continue;

    auto [it, inserted] = routes.try_emplace(std::to_string(*number));
    // Later entries of the same node change nothing but the latency: 80 and then 40 leave 40,
    // still with the first entry's address.
    if (inserted) it->second = route_of_node(node);
    if (const auto latency = healthy_latency_ms(item)) {
      std::optional<std::int64_t>& kept = it->second.latency_ms;
      if (!kept || *latency < *kept) kept = latency;
    }
  }
  return routes;
}

}  // namespace zorv::services
