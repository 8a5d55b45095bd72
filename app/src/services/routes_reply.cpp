#include "services/routes_reply.hpp"

#include <string>
#include <string_view>

#include "services/ip_literals.hpp"
#include "services/reply_values.hpp"

namespace zorv::services {
namespace {

bool is_route_tier(std::string_view tier) { return tier == "FREE" || tier == "VIP" || tier == "PREMIUM"; }

const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* find_text(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = find_member(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

store::RouteInfo route_of_node(const nlohmann::json& node) {
  store::RouteInfo route;
  if (const std::string* tier = find_text(node, "tier"); tier != nullptr && is_route_tier(*tier)) route.tier = *tier;
  if (const std::string* host = find_text(node, "host"); host != nullptr && is_ip_address_literal(*host)) {
    route.address = *host;
  }
  if (const std::string* name = find_text(node, "name"); name != nullptr && name->size() <= kRouteNameMaxBytes) {
    route.name = *name;
  }
  return route;
}

std::optional<std::int64_t> healthy_latency_ms(const nlohmann::json& item) {
  const nlohmann::json* healthy = find_member(item, "healthy");
  if (healthy == nullptr || !healthy->is_boolean() || !healthy->get<bool>()) return std::nullopt;
  const nlohmann::json* latency = find_member(item, "latencyMs");
  const auto ms = latency != nullptr ? integer_value(*latency) : std::nullopt;
  if (!ms || *ms < 0 || *ms >= kRouteLatencyBoundMs) return std::nullopt;
  return ms;
}

}  // namespace

std::optional<store::RouteMap> read_routes_reply(std::uint16_t status, const nlohmann::json& body) {
  if (!is_success_status(status) || !body.is_object()) return std::nullopt;
  const nlohmann::json* items = find_member(body, "items");
  if (items == nullptr || !items->is_array()) return std::nullopt;

  store::RouteMap routes;
  for (const nlohmann::json& item : *items) {
    if (!item.is_object()) continue;
    const nlohmann::json* node = find_member(item, "node");
    if (node == nullptr || !node->is_object()) continue;
    const nlohmann::json* id = find_member(*node, "id");
    const auto number = id != nullptr ? integer_value(*id) : std::nullopt;
    if (!number) continue;

    auto [it, inserted] = routes.try_emplace(std::to_string(*number));
    if (inserted) it->second = route_of_node(*node);
    if (const auto latency = healthy_latency_ms(item)) {
      std::optional<std::int64_t>& kept = it->second.latency_ms;
      if (!kept || *latency < *kept) kept = latency;
    }
  }
  return routes;
}

}  // namespace zorv::services
