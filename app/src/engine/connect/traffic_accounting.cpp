/*
 * Turns the daemon's running byte counters into totals per day. A status first has to match the
 * active session and a configuration of the service, then byte_reading picks the counter to trust,
 * and the increase over the stored meter goes to the current day. The meter is shared state
 * between calls: it moves with each accepted reading, because the next increase is measured from
 * it. record_session_traffic adds the store lock and the engine's clock around this.
 */
#include "engine/connect/traffic_accounting.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "apps/helper_split_apps.hpp"
#include "attempts/attempt_report.hpp"
#include "engine/engine.hpp"
#include "store/usage_day.hpp"

namespace zorv::engine {
namespace {

// The service's own configurations: its catalogue's, and those of its own server lists.
bool counts_for_the_service(const store::StoreData& data, const ConfigRecord& record) {
  return record.origin == RecordOrigin::kZorvManaged || attempts::is_in_zorv_list(data, record);
}

// Empty means that the service's share cannot be told; the caller then leaves both meter and days
// as they were.
std::optional<std::uint64_t> byte_reading(const store::StoreData& data, const helper_protocol::HelperStatus& status) {
  if (status.zorv_bytes) return status.zorv_bytes;
  // Under split tunnelling the interface also carries the chosen applications' other traffic;
  // only the daemon's own counters tell the service's share.
  if (apps::collect_helper_split_apps(data.app_split)) return std::nullopt;
  // Both counters must be present: 900 and 100 give 900, while 900 alone gives no reading.
  if (status.rx_bytes && status.tx_bytes) return std::max(*status.rx_bytes, *status.tx_bytes);
  return std::nullopt;
}

void add_to_day(store::TrafficUsage& usage, std::string day, std::uint64_t bytes) {
  auto& days = usage.days;
  const auto entry = std::ranges::find(days, day, &store::DailyCount::day);
  if (entry != days.end()) {
    entry->bytes += bytes;
  } else {
    days.push_back({std::move(day), bytes});
  }
  // The trim below cuts from the front, so the oldest days must stand there even if the stored
  // list was out of order. The days are year-first text, so text order is date order.
  std::ranges::stable_sort(days, {}, &store::DailyCount::day);
  if (days.size() > kMaxUsageDays) days.erase(days.begin(), days.end() - kMaxUsageDays);
  std::erase_if(usage.sent, [&days](const store::DailyCount& sent) {
    return std::ranges::find(days, sent.day, &store::DailyCount::day) == days.end();
  });
}

}  // namespace

void count_session_traffic(store::StoreData& data, const helper_protocol::HelperStatus& status, std::int64_t now_ms) {
  if (!status.session) return;
  const std::string& session = *status.session;
  // The daemon's session is matched against the attempt id, not against session_id.
  if (!data.active_session || data.active_session->attempt_id != session) return;
  const auto record = std::ranges::find(data.records, data.active_session->config_id, &ConfigRecord::config_id);
  if (record == data.records.end() || !counts_for_the_service(data, *record)) return;
  const std::optional<std::uint64_t> reading = byte_reading(data, status);
  if (!reading) return;

  store::TrafficUsage& usage = data.traffic_usage;
  // The whole reading counts unless the meter belongs to this session and is not ahead of it. With
  // the meter at 3000, a reading of 5000 adds 2000, and a reading of 1000 adds 1000.
  std::uint64_t increase = *reading;
  // A smaller reading in the same session means the daemon's counters restarted.
  if (usage.meter && usage.meter->session == session && *reading >= usage.meter->total) {
    increase = *reading - usage.meter->total;
  }
  // Stored before the zero check, so a new session that starts at 0 still replaces the old meter,
  // without creating an empty day.
  usage.meter = store::Meter{session, *reading};
  if (increase == 0) return;
  add_to_day(usage, store::usage_day_text(now_ms), increase);
}

// A status without a session returns before the store lock is taken.
void record_session_traffic(Engine& engine, const helper_protocol::HelperStatus& status) {
  if (!status.session) return;
  engine.with_store(
      [&](store::StoreState& state) { count_session_traffic(state.data, status, engine.current_time_ms()); });
}

}  // namespace zorv::engine
