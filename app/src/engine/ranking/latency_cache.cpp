#include "engine/ranking/latency_cache.hpp"

namespace zorv::engine {
namespace {

bool is_recent(const CachedLatency& entry, std::int64_t now) {
  std::int64_t age = 0;
  // A time read from far outside the clock's range: far past is old, far future is not.
  if (__builtin_sub_overflow(now, entry.measured_at, &age)) return entry.measured_at > 0;
  return age < kLatencyReuseMs;
}

}  // namespace

std::optional<LatencyResult> LatencyCache::find_recent(const std::string& address, std::int64_t now) const {
  std::scoped_lock lock{entries_mutex_};
  const auto it = entries_.find(address);
  if (it == entries_.end() || !is_recent(it->second, now)) return std::nullopt;
  return it->second.result;
}

std::vector<std::optional<LatencyResult>> LatencyCache::find_recent_all(const std::vector<std::string>& addresses,
                                                                        std::int64_t now) const {
  std::vector<std::optional<LatencyResult>> out;
  out.reserve(addresses.size());
  std::scoped_lock lock{entries_mutex_};
  for (const std::string& address : addresses) {
    const auto it = entries_.find(address);
    out.push_back(it != entries_.end() && is_recent(it->second, now) ? std::optional(it->second.result) : std::nullopt);
  }
  return out;
}

void LatencyCache::store(const std::vector<LatencyUpdate>& updates, std::int64_t now) {
  std::scoped_lock lock{entries_mutex_};
  for (const LatencyUpdate& u : updates) entries_[u.address] = CachedLatency{u.result, now};
  if (entries_.size() <= kLatencyCacheSoftLimit) return;
  std::erase_if(entries_, [now](const auto& item) { return !is_recent(item.second, now); });
}

std::size_t LatencyCache::size() const {
  std::scoped_lock lock{entries_mutex_};
  return entries_.size();
}

void LatencyCache::put(const std::string& address, CachedLatency entry) {
  std::scoped_lock lock{entries_mutex_};
  entries_[address] = entry;
}

}  // namespace zorv::engine
