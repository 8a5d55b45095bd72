// The codes a failed connection shows in the connection view, as the page and the stored session
// results and attempt reports read them. The daemon's refusals pass through as the text it sent
// (a newer daemon may send a code this build does not know), so the view keeps the code as text
// and the engine reads a received one with connection_code_from_text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::engine {

enum class ConnectionCode {
  kNoInternet,
  kHelperUnavailable,  // the text of HelperCallCode::kHelperUnavailable too
  kHelperOutdated,
  kLocationDisabled,
  kNoActiveSubscription,
  kApiUnavailable,
  kNoConfigForLocation,
  kNoConfig,
  kImportedConfigMissing,
  // The daemon's start refusals and its dead tunnel (the texts of helper_protocol::HelperErrorCode).
  kConfigInvalid,
  kConfigUnsupported,
  kDnsFailure,
  kTunnelFailed,
  kTunnelBusy,
  kTunnelDied,
  kBadRequest,
  kNoTraffic,
};

inline constexpr std::pair<ConnectionCode, std::string_view> kConnectionCodeTexts[] = {
    {ConnectionCode::kNoInternet, "NO_INTERNET"},
    {ConnectionCode::kHelperUnavailable, "HELPER_UNAVAILABLE"},
    {ConnectionCode::kHelperOutdated, "HELPER_OUTDATED"},
    {ConnectionCode::kLocationDisabled, "LOCATION_DISABLED"},
    {ConnectionCode::kNoActiveSubscription, "NO_ACTIVE_SUBSCRIPTION"},
    {ConnectionCode::kApiUnavailable, "API_UNAVAILABLE"},
    {ConnectionCode::kNoConfigForLocation, "NO_CONFIG_FOR_LOCATION"},
    {ConnectionCode::kNoConfig, "NO_CONFIG"},
    {ConnectionCode::kImportedConfigMissing, "IMPORTED_CONFIG_MISSING"},
    {ConnectionCode::kConfigInvalid, "CONFIG_INVALID"},
    {ConnectionCode::kConfigUnsupported, "CONFIG_UNSUPPORTED"},
    {ConnectionCode::kDnsFailure, "DNS_FAILURE"},
    {ConnectionCode::kTunnelFailed, "TUNNEL_FAILED"},
    {ConnectionCode::kTunnelBusy, "TUNNEL_BUSY"},
    {ConnectionCode::kTunnelDied, "TUNNEL_DIED"},
    {ConnectionCode::kBadRequest, "BAD_REQUEST"},
    {ConnectionCode::kNoTraffic, "NO_TRAFFIC"},
};
constexpr std::string_view code_text(ConnectionCode code) { return text_in_table(kConnectionCodeTexts, code); }

// A received code (the daemon's, an attempt's); absent for a text this build does not know.
constexpr std::optional<ConnectionCode> connection_code_from_text(std::string_view text) {
  for (const auto& [code, row_text] : kConnectionCodeTexts) {
    if (row_text == text) return code;
  }
  return std::nullopt;
}

// The code the daemon sent, or `fallback` where it sent none.
inline std::string received_code_or(const std::optional<std::string>& received, ConnectionCode fallback) {
  return received ? *received : std::string(code_text(fallback));
}

// The configuration itself cannot work, whatever its protocol: the failure is not charged to the
// protocol, and an attempt report counts it as the engine's failure rather than the tunnel's.
constexpr bool is_configuration_fault(ConnectionCode code) {
  return code == ConnectionCode::kConfigInvalid || code == ConnectionCode::kConfigUnsupported;
}

// An attempt report labels by this prefix, not by the codes known today: a configuration refusal the
// daemon adds later still counts as the engine's failure.
inline constexpr std::string_view kConfigurationCodePrefix = "CONFIG_";

}  // namespace zorv::engine
