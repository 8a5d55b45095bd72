// The telemetry record of one tunnel attempt: what was tried, how far it got, on which network
// and system. Written as free-form JSON (keys in byte order), queued in the store until the
// service takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "attempts/traffic_probe.hpp"
#include "select/records.hpp"
#include "store/records_session.hpp"
#include "store/store_data.hpp"

namespace zorv::attempts {

// Whether the user pays for what they connect through.
enum class ListAccess { kFree, kPaid, kUnset };

// From the record's server list when it names a stored one ("paid" access gives paid, another
// text free, none unset); otherwise from the subscription's plan ("FREE" gives free, another plan
// paid, none unset).
ListAccess list_access(const store::StoreData& data, const ConfigRecord& record);
// The record comes from a server list on one of the service's own hosts.
bool is_in_zorv_list(const store::StoreData& data, const ConfigRecord& record);

struct AttemptReportInput {
  std::string attempt_id;
  std::uint32_t attempt_index = 0;
  std::string trigger;  // "user_tap", "auto_reconnect", "other"
  ConfigRecord record;
  nlohmann::json payload;  // the opened payload of `record`
  store::NetworkType network_type = store::NetworkType::kOther;
  std::optional<std::uint32_t> split_count;  // applications sent with the start; none when none
  ListAccess list_access = ListAccess::kUnset;
  bool in_zorv_list = false;
  std::string result;  // "ok", "no_traffic", "engine_failed", "tunnel_failed"
  std::string phase;   // "done", "traffic_probe", "engine_start"
  bool tunnel_created = false;
  std::optional<std::int64_t> tunnel_ready_ms;
  std::optional<std::int64_t> first_inbound_byte_ms;
  std::vector<ProbeResult> probes;
  std::optional<std::string> engine_error;  // the daemon's error text
  std::int64_t total_ms = 0;
  std::int64_t client_time_ms = 0;  // Unix ms when the attempt ended
};

// What the report says about the machine, read by the caller when the attempt ends.
struct ReportSystem {
  std::string os;                     // read_os_release
  std::optional<std::string> region;  // detect_locale
  std::int64_t tz_offset_min = 0;     // minutes east of UTC at client_time_ms
};

// The report, with a new random "id". Keys that would tell the service about a server of the
// user's own (endpoint, node, list access, transport details, age, the raw error line) are
// written only for the service's configurations; the error class is written for all.
nlohmann::json build_attempt_report(const AttemptReportInput& input, const ReportSystem& system);

}  // namespace zorv::attempts
