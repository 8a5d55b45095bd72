// The engine's memory of recent latency probes, by server address. It lives as long as the
// engine, is never saved, and only the optimal-node ranking reads and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ranking/latency_probe.hpp"

namespace zorv::engine {

inline constexpr std::int64_t kLatencyReuseMs = 120'000;
inline constexpr std::size_t kLatencyCacheSoftLimit = 128;

struct CachedLatency {
  LatencyResult result;
  std::int64_t measured_at = 0;  // Unix ms
};

struct LatencyUpdate {
  std::string address;
  LatencyResult result;
};

class LatencyCache {
 public:
  // The result for the address when it was measured less than 2 minutes before `now`.
  std::optional<LatencyResult> find_recent(const std::string& address, std::int64_t now) const;

  // Several look-ups under one hold of the lock.
  std::vector<std::optional<LatencyResult>> find_recent_all(const std::vector<std::string>& addresses,
                                                            std::int64_t now) const;

  // Inserts or replaces the results as measured at `now`; then, past 128 entries, drops every
  // entry 2 minutes old or older.
  void store(const std::vector<LatencyUpdate>& updates, std::int64_t now);

  std::size_t size() const;
  // For tests and start-up adoption: put one entry as is.
  void put(const std::string& address, CachedLatency entry);

 private:
  mutable std::mutex entries_mutex_;  // guards entries_ only
  std::unordered_map<std::string, CachedLatency> entries_;
};

}  // namespace zorv::engine
