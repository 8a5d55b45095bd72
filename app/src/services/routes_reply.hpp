// The service's available connections ("/connections/available?all=1") as the client keeps them:
// one RouteInfo per node, keyed by the node's id in decimal.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "store/records_server_list.hpp"

namespace zorv::services {

inline constexpr std::size_t kRouteNameMaxBytes = 64;
inline constexpr std::int64_t kRouteLatencyBoundMs = 60'000;  // exclusive

// The routes of a usable reply (2xx, an object whose "items" is an array); none otherwise. A node
// keeps the tier, address and name of its first entry and the lowest latency of its healthy ones.
// Ids are JSON integers written in decimal ("-7"); 42.5 and "42" skip their entry.
std::optional<store::RouteMap> read_routes_reply(std::uint16_t status, const nlohmann::json& body);

}  // namespace zorv::services
