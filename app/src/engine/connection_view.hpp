// The connection as the page sees it, the question the page may have to ask, and the other small
// records the engine keeps between operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/protocol.hpp"

namespace zorv::engine {

enum class ConnectionStatus : std::uint8_t { kIdle, kConnecting, kConnected, kDisconnecting, kFailed };

// "idle", "connecting", "connected", "disconnecting", "failed".
std::string_view to_text(ConnectionStatus status);

// Field for field the snapshot's `connection`.
struct ConnectionView {
  ConnectionStatus status = ConnectionStatus::kIdle;
  std::optional<std::string> config_id{};
  std::optional<std::string> location_id{};  // a location key
  std::optional<std::string> name{};
  std::optional<Protocol> protocol{};
  std::optional<std::int64_t> connected_at{};  // Unix ms
  std::optional<std::string> error_code{};
  std::optional<std::string> error{};
  std::optional<std::uint64_t> rx_bytes{};
  std::optional<std::uint64_t> tx_bytes{};
  std::optional<std::string> country_code{};

  friend bool operator==(const ConnectionView&, const ConnectionView&) = default;
};

inline constexpr std::string_view kPromptServerDisabled = "SERVER_DISABLED";
inline constexpr std::string_view kPromptRepeatedFailures = "REPEATED_FAILURES";

// A question for the page, shown until dismissed, a select or the next connect.
struct ConnectPrompt {
  std::string kind;
  std::string location_id;
  std::string location_name;

  friend bool operator==(const ConnectPrompt&, const ConnectPrompt&) = default;
};

// What started a connect, as the attempt report names it.
enum class ConnectTrigger { kUserTap, kAutoReconnect, kOther };

// "user_tap", "auto_reconnect", "other".
std::string_view to_text(ConnectTrigger trigger);

struct SyncState {
  bool running = false;
  std::optional<std::string> error;

  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// The monitor's traffic check and no-traffic switch history; times are Unix ms.
struct TrafficCheck {
  std::optional<std::uint64_t> last_bytes{};
  std::optional<std::int64_t> last_switch_at{};
  std::vector<std::int64_t> switch_times{};
  std::int64_t last_check_at = 0;
  std::uint32_t failed_rounds = 0;
  bool armed = false;

  friend bool operator==(const TrafficCheck&, const TrafficCheck&) = default;
};

}  // namespace zorv::engine
