// Catalogue items and replies as the service sends them, for the catalogue tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zorv::engine::testing {

// One XRAY item of node `node` that the store's builder accepts.
inline nlohmann::json catalog_item(std::string_view server_config_id, std::uint32_t revision,
                                   std::string_view node = "1042") {
  return nlohmann::json{
      {"transport", "XRAY"},
      {"serverConfigId", server_config_id},
      {"nodeId", node},
      {"revision", revision},
      {"protocol", "XRAY"},
      {"status", "ACTIVE"},
      {"displayName", "Berlin"},
      {"config", nlohmann::json::parse(R"({"server": {"host": "203.0.113.7", "port": 443, "realityPublicKey": "pk"},
                                            "user": {"uuid": "u-1"}})")}};
}

// A complete catalogue reply of the items.
inline nlohmann::json catalog_reply(nlohmann::json items) {
  return nlohmann::json{{"schemaVersion", 2},
                        {"syncMode", "UPSERT_ONLY"},
                        {"complete", true},
                        {"nextCursor", nullptr},
                        {"items", std::move(items)}};
}

}  // namespace zorv::engine::testing
