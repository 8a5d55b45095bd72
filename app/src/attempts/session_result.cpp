#include "attempts/session_result.hpp"

#include <algorithm>
#include <array>

#include "sys/random_uuid.hpp"

namespace zorv::attempts {
namespace {

// Indexed by the enumerations' values.
constexpr std::array<std::string_view, 14> kDisconnectTexts = {
    "USER_DISCONNECT",    "NETWORK_CHANGED", "DEVICE_SHUTDOWN",       "APP_UPDATE",    "VPN_REPLACED",
    "HANDSHAKE_TIMEOUT",  "AUTH_FAILED",     "SERVER_UNREACHABLE",    "TUNNEL_FAILED", "TUNNEL_DIED",
    "HEALTHCHECK_FAILED", "NO_TRAFFIC",      "UNEXPECTED_DISCONNECT", "DNS_FAILURE"};
constexpr std::array<std::string_view, 10> kFailureTexts = {
    "HANDSHAKE_TIMEOUT",  "AUTH_FAILED", "SERVER_UNREACHABLE",    "TUNNEL_FAILED", "TUNNEL_DIED",
    "HEALTHCHECK_FAILED", "NO_TRAFFIC",  "UNEXPECTED_DISCONNECT", "DNS_FAILURE",   "CONFIG_INVALID"};

constexpr int kSchemaVersion = 1;

}  // namespace

std::string_view disconnect_reason_text(DisconnectReason reason) {
  return kDisconnectTexts.at(static_cast<std::size_t>(reason));
}

std::string_view failure_reason_text(FailureReason reason) {
  return kFailureTexts.at(static_cast<std::size_t>(reason));
}

bool is_ordinary_end(DisconnectReason reason) { return reason <= DisconnectReason::kVpnReplaced; }

std::optional<nlohmann::json> build_session_result(const ConfigRecord& record, const SessionEnd& end) {
  if (record.origin != RecordOrigin::kZorvManaged || !record.server_config_id) return std::nullopt;
  const bool ordinary = is_ordinary_end(end.disconnect);
  const bool traffic_seen = end.first_traffic_ms.has_value();
  nlohmann::json result = nlohmann::json::object();
  result["schemaVersion"] = kSchemaVersion;
  result["eventId"] = sys::random_uuid_v4();
  result["attemptId"] = end.attempt_id;
  result["previousSessionId"] = nullptr;
  result["configId"] = *record.server_config_id;
  result["networkProfileId"] = end.network_profile_id;
  result["networkType"] = store::network_type_name(end.network_type);
  result["startedAt"] = end.started_at;
  result["endedAt"] = std::max(end.ended_at, end.started_at);
  result["connectTimeMs"] = end.connect_time_ms;
  result["firstTrafficTimeMs"] = traffic_seen ? nlohmann::json(*end.first_traffic_ms) : nlohmann::json(nullptr);
  result["connectedDurationMs"] = end.connected_duration_ms;
  result["trafficVerified"] = traffic_seen;
  result["successful"] = traffic_seen && ordinary;
  result["disconnectReason"] = disconnect_reason_text(end.disconnect);
  result["failureReason"] =
      !ordinary && end.failure ? nlohmann::json(failure_reason_text(*end.failure)) : nlohmann::json(nullptr);
  return result;
}

}  // namespace zorv::attempts
