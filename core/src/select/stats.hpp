// Connection statistics kept per network, the site marks and the failure streak: plain records
// shared by the store, the engine and server selection. Times are Unix milliseconds; counters
// unsigned 32-bit. Every updater that finds no entry starts from the default-constructed one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/protocol.hpp"

namespace zorv {

// One configuration on one network.
struct ConfigStats {
  std::uint32_t successes = 0;
  std::uint32_t failures = 0;
  std::uint32_t consecutive_failures = 0;
  std::optional<double> ewma_connect_ms{};
  std::optional<std::int64_t> last_success_at{};
  std::optional<std::int64_t> last_failure_at{};
  // Passed over by the candidate filter while this lies after now.
  std::optional<std::int64_t> cooldown_until{};

  friend bool operator==(const ConfigStats&, const ConfigStats&) = default;
};

// One protocol on one network.
struct ProtocolStats {
  std::uint32_t successes = 0;
  std::uint32_t failures = 0;
  std::uint32_t consecutive_failures = 0;
  // Suppressions in a row since the last success; picks the next suppression's length.
  std::uint64_t suppression_level = 0;
  std::optional<std::int64_t> suppressed_until{};
  std::optional<double> ewma_connect_ms{};

  friend bool operator==(const ProtocolStats&, const ProtocolStats&) = default;
};

// One location (a record's location id) on one network.
struct LocationStats {
  std::uint32_t successes = 0;
  std::uint32_t failures = 0;

  friend bool operator==(const LocationStats&, const LocationStats&) = default;
};

using ConfigStatsMap = std::unordered_map<std::string, ConfigStats>;      // by configId
using ProtocolStatsMap = std::unordered_map<Protocol, ProtocolStats>;     // file keys: protocol_name()
using LocationStatsMap = std::unordered_map<std::string, LocationStats>;  // by locationId

// The statistics of one network.
struct NetworkStats {
  std::optional<std::string> last_good_config_id{};
  // Kept when last_good_config_id is cleared by a failure.
  std::optional<std::int64_t> last_good_at{};
  ConfigStatsMap configs{};
  ProtocolStatsMap protocols{};
  LocationStatsMap locations{};

  // The statistics of one configuration; null while it has none.
  const ConfigStats* find_config(const std::string& config_id) const {
    const auto it = configs.find(config_id);
    return it == configs.end() ? nullptr : &it->second;
  }

  friend bool operator==(const NetworkStats&, const NetworkStats&) = default;
};

using NetworkStatsMap = std::unordered_map<std::string, NetworkStats>;  // by network profile id

// Whether well-known sites opened through one node's tunnel on one network. Every field defaults.
struct SiteMark {
  std::optional<std::int64_t> opened_at{};
  std::optional<std::int64_t> poor_at{};
  std::uint32_t poor_times = 0;

  friend bool operator==(const SiteMark&, const SiteMark&) = default;
};

// Keyed "<network profile id>|<server display name>"; opaque to the store.
using SiteMarkMap = std::unordered_map<std::string, SiteMark>;

// The run of failed connects to one location.
struct FailureStreak {
  std::optional<std::string> location;
  std::uint32_t count = 0;

  friend bool operator==(const FailureStreak&, const FailureStreak&) = default;
};

}  // namespace zorv
