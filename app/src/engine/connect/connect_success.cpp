/*
 * Books one successful connect into the store, in memory: the caller saves it. The auth-rejected
 * mark goes first, then the statistics of the network, the configuration and the protocol are
 * updated from one clamped sample, and last the stored record gets its time of use.
 */
#include "engine/connect/connect_success.hpp"

#include <algorithm>
#include <span>

#include "store/stored_records.hpp"

namespace zorv::engine {

double next_connect_average(const std::optional<double>& average, double sample) {
  return average ? 0.8 * *average + 0.2 * sample : sample;
}

void record_connect_success(store::StoreData& data, const ConfigRecord& record, const std::string& profile_id,
                            std::int64_t connect_ms, std::int64_t now) {
  const double sample = static_cast<double>(std::clamp<std::int64_t>(connect_ms, 0, kMaxConnectSampleMs));
  // Erasing an id that has no mark does nothing, so no lookup is needed first.
  data.auth_rejected_until.erase(record.config_id);

  // Indexing creates a missing entry, so the first success on a network starts from default
  // statistics.
  NetworkStats& stats = data.stats[profile_id];
  stats.last_good_config_id = record.config_id;
  stats.last_good_at = now;

  ConfigStats& config = stats.configs[record.config_id];
  config.successes += 1;
  config.consecutive_failures = 0;
  config.cooldown_until.reset();
  config.ewma_connect_ms = next_connect_average(config.ewma_connect_ms, sample);
  config.last_success_at = now;

  ProtocolStats& protocol = stats.protocols[record.protocol];
  protocol.successes += 1;
  protocol.ewma_connect_ms = next_connect_average(protocol.ewma_connect_ms, sample);
  protocol.consecutive_failures = 0;
  protocol.suppression_level = 0;
  protocol.suppressed_until.reset();

  if (record.location_id) stats.locations[*record.location_id].successes += 1;
  // `record` may be a copy taken before the connect, so the stored one is looked up by id; if it
  // is gone, the statistics still count.
  if (ConfigRecord* stored = store::find_record(std::span<ConfigRecord>(data.records), record.config_id))
    stored->last_used_at = now;
}

}  // namespace zorv::engine
