// The one plain JSON form of a tunnel configuration: {"config": {...}, "transport": "<NAME>"}.
// nlohmann::json keeps object members in a std::map, so the compact text always has its keys in
// ascending byte order, whatever order a handler inserted them in; the store fingerprints that text.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "import/protocol.hpp"

namespace zorv::importer {

inline constexpr std::string_view kPayloadTransportKey = "transport";
inline constexpr std::string_view kPayloadConfigKey = "config";

struct ConfigPayload {
  PayloadTransport transport = PayloadTransport::kXray;
  nlohmann::json config = nlohmann::json::object();
};

// {"config": config, "transport": name}.
nlohmann::json make_config_payload(PayloadTransport transport, nlohmann::json config);
nlohmann::json to_payload_json(const ConfigPayload& payload);

// Absent unless the value is an object with a known transport name and an object "config".
std::optional<ConfigPayload> read_config_payload(const nlohmann::json& value);

// The compact, key-sorted text (never throws, also for strings that are not UTF-8).
std::string config_payload_text(const nlohmann::json& payload);

}  // namespace zorv::importer
