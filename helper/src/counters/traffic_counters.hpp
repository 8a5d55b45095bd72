// Runs nft for the counter table: installed when a tunnel is up, listed for every status of a
// running tunnel, deleted when it goes down. No nft program: every operation quietly does nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "counters/counter_table.hpp"
#include "process.hpp"
#include "sys/log.hpp"

namespace zorv::helper {

inline const std::vector<std::string> kNftCandidates = {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"};

class TrafficCounters {
 public:
  TrafficCounters(ProcessRunner& runner, Logger& log, std::vector<std::string> nft_candidates = kNftCandidates);

  std::optional<std::string> find_nft() const;

  // Replaces the table; logs "traffic counters unavailable" when nft refuses the script or cannot
  // be run. The caller's start goes on either way.
  void install(const std::vector<IpAddress>& addresses);
  // Absent when nft is missing, fails (also when there is no table) or prints no usable listing.
  std::optional<CounterPair> read();
  // The outcome is ignored, including "no such table".
  void delete_table();

 private:
  ProcessRunner& runner_;
  Logger& log_;
  std::vector<std::string> nft_candidates_;
};

inline constexpr std::string_view kTunStatisticsRoot = "/sys/class/net";

// One byte count of the tunnel interface ("rx_bytes" or "tx_bytes"), from
// <root>/zorv-tun/statistics/<name>: trimmed, unsigned 64-bit decimal, a leading "+" accepted.
std::optional<std::uint64_t> read_tun_counter(std::string_view name,
                                              const std::filesystem::path& root = kTunStatisticsRoot);

}  // namespace zorv::helper
