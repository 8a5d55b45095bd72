// The running session, the traffic counted day by day and the subscription summary.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_codec.hpp"

namespace zorv::store {

// The kind of interface that carried the default route when an attempt started.
enum class NetworkType { kWifi, kCellular, kEthernet, kOther };

std::string_view network_type_name(NetworkType type);

template <>
struct EnumTexts<NetworkType> {
  static constexpr std::string_view type_name = "NetworkType";
  static constexpr std::array values = {NetworkType::kWifi, NetworkType::kCellular, NetworkType::kEthernet,
                                        NetworkType::kOther};
  static std::string_view text(NetworkType value) { return network_type_name(value); }
};

// The session of the tunnel that is up, so a restarted client can adopt and report it.
struct ActiveSession {
  std::string session_id{};
  std::string attempt_id{};  // the session text the daemon reports back
  std::string config_id{};
  std::string network_profile_id{};
  NetworkType network_type = NetworkType::kOther;
  std::int64_t started_at = 0;
  std::int64_t connect_time_ms = 0;
  std::optional<std::int64_t> first_traffic_ms{};
  std::int64_t connected_at = 0;

  friend bool operator==(const ActiveSession&, const ActiveSession&) = default;
};

// Bytes of one calendar day (UTC+3), the day as "YYYY-MM-DD".
struct DailyCount {
  std::string day;
  std::uint64_t bytes = 0;

  friend bool operator==(const DailyCount&, const DailyCount&) = default;
};

// Where the counting of one daemon session stands, so each byte is counted once.
struct Meter {
  std::string session;
  std::uint64_t total = 0;

  friend bool operator==(const Meter&, const Meter&) = default;
};

// Kept exactly as stored: the reader checks neither order nor repeated days.
struct TrafficUsage {
  std::vector<DailyCount> days;
  std::vector<DailyCount> sent;  // totals the service accepted, per day
  std::optional<Meter> meter;

  friend bool operator==(const TrafficUsage&, const TrafficUsage&) = default;
};

// The plan and end as the service last reported them, texts unchanged.
struct Subscription {
  std::optional<std::string> plan;
  std::optional<std::string> ends_at;

  friend bool operator==(const Subscription&, const Subscription&) = default;
};

ZORV_STORE_DECLARE_CODEC(ActiveSession);
ZORV_STORE_DECLARE_CODEC(DailyCount);
ZORV_STORE_DECLARE_CODEC(Meter);
ZORV_STORE_DECLARE_CODEC(TrafficUsage);
ZORV_STORE_DECLARE_CODEC(Subscription);

}  // namespace zorv::store
