// The records of the helper protocol: one JSON request line from the desktop program, one JSON
// reply line from the daemon, per connection on the daemon's socket. Both programs use these; the
// daemon's own state lives in helper/, never here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "helper_protocol/split_app.hpp"
#include "result.hpp"
#include "zorv/deployment.hpp"

namespace zorv::helper_protocol {

// Travels inside every status; clients older than the split rules speak 1.
inline constexpr std::uint32_t kProtocolVersion = 2;
inline constexpr std::string_view kHelperVersion = deployment::kVersion;

inline constexpr std::string_view kSocketPath = "/run/zorv-vpn/helper.sock";
// Counting the newline; a longer request line is refused unread.
inline constexpr std::size_t kMaxRequestBytes = 262144;

// The codes of failure replies and of a failed status, with their texts on the wire.
enum class HelperErrorCode {
  kBadRequest,
  kTunnelBusy,
  kConfigUnsupported,
  kConfigInvalid,
  kDnsFailure,
  kTunnelFailed,
  kTunnelDied,  // only ever inside a status, never the code of a reply
};

inline constexpr std::pair<HelperErrorCode, std::string_view> kHelperErrorCodeTexts[] = {
    {HelperErrorCode::kBadRequest, "BAD_REQUEST"},
    {HelperErrorCode::kTunnelBusy, "TUNNEL_BUSY"},
    {HelperErrorCode::kConfigUnsupported, "CONFIG_UNSUPPORTED"},
    {HelperErrorCode::kConfigInvalid, "CONFIG_INVALID"},
    {HelperErrorCode::kDnsFailure, "DNS_FAILURE"},
    {HelperErrorCode::kTunnelFailed, "TUNNEL_FAILED"},
    {HelperErrorCode::kTunnelDied, "TUNNEL_DIED"},
};
constexpr std::string_view code_text(HelperErrorCode code) { return text_in_table(kHelperErrorCodeTexts, code); }
// The client's reading of a code on the wire; absent for a code this build does not know.
std::optional<HelperErrorCode> helper_error_code_from_text(std::string_view text);

// The fixed messages; those with a placeholder are built by the daemon from the prefixes.
inline constexpr std::string_view kUnreadableRequestMessage = "unreadable request";
inline constexpr std::string_view kRequestTooLargeMessage = "request too large";
inline constexpr std::string_view kMalformedRequestMessage = "malformed request";
inline constexpr std::string_view kTunnelBusyMessage = "another user's tunnel is running";
inline constexpr std::string_view kConfigUnsupportedPrefix = "unsupported: ";
inline constexpr std::string_view kDnsFailureMessage = "server address did not resolve";
inline constexpr std::string_view kTunnelInterfaceMissingMessage = "tunnel interface did not appear";

enum class HelperState { kIdle, kStarting, kRunning, kFailed };

std::string_view to_text(HelperState state);
std::optional<HelperState> helper_state_from_text(std::string_view text);

// Every key is always written; an absent value is written as null. The codes are texts: a reply
// read by the client may carry a code of a newer daemon.
struct HelperStatus {
  std::uint32_t protocol_version = kProtocolVersion;
  std::string helper_version = std::string(kHelperVersion);
  HelperState state = HelperState::kIdle;
  std::optional<std::string> session;
  std::optional<std::uint64_t> running_since_ms;
  std::optional<std::string> error_code;
  std::optional<std::string> error;
  std::optional<std::uint64_t> rx_bytes;
  std::optional<std::uint64_t> tx_bytes;
  std::optional<std::uint64_t> zorv_bytes;

  friend bool operator==(const HelperStatus&, const HelperStatus&) = default;
};

struct HelperResponse {
  bool ok = false;
  std::optional<HelperStatus> status;  // null on every failure except TUNNEL_BUSY
  std::optional<std::string> error_code;
  std::optional<std::string> error;

  friend bool operator==(const HelperResponse&, const HelperResponse&) = default;
};

HelperResponse build_ok_reply(HelperStatus status);
HelperResponse build_error_reply(HelperErrorCode code, std::string_view message,
                                 std::optional<HelperStatus> status = std::nullopt);

enum class HelperCommand { kStatus, kStart, kStop };

std::string_view to_text(HelperCommand command);

struct StartRequest {
  nlohmann::json envelope;  // handed to the mapper unchanged; any value, null included
  std::string session;
  std::optional<AppSplit> split;  // absent or null: no split rules
};

struct HelperRequest {
  HelperCommand command = HelperCommand::kStatus;
  StartRequest start;  // only meaningful for kStart

  static HelperRequest status() { return {HelperCommand::kStatus, {}}; }
  static HelperRequest stop() { return {HelperCommand::kStop, {}}; }
  static HelperRequest start_with(nlohmann::json envelope, std::string session, AppSplit split) {
    return {HelperCommand::kStart, {std::move(envelope), std::move(session), std::move(split)}};
  }
};

}  // namespace zorv::helper_protocol
