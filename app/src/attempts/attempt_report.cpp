#include "attempts/attempt_report.hpp"

#include <limits>

#include "api/client_identity.hpp"
#include "attempts/report_fields.hpp"
#include "json/small_parsers.hpp"
#include "sys/random_uuid.hpp"
#include "text.hpp"

namespace zorv::attempts {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::size_t kMaxErrorLineChars = 240;
constexpr std::string_view kNodePlaceholder = "<node>";

std::string_view network_label(store::NetworkType type) {
  switch (type) {
    case store::NetworkType::kWifi:
      return "wifi";
    case store::NetworkType::kCellular:
      return "cellular";
    case store::NetworkType::kEthernet:
      return "wired";
    case store::NetworkType::kOther:
      return "other";
  }
  return "other";
}

std::string_view origin_label(const AttemptReportInput& input) {
  if (input.record.origin == RecordOrigin::kZorvManaged) return "zorv_catalog";
  return input.in_zorv_list ? "zorv_list" : "third_party";
}

Json timings(const AttemptReportInput& input) {
  Json t = {{"total", clamp_report_ms(input.total_ms)}};
  if (input.tunnel_ready_ms) t["tunnelReady"] = clamp_report_ms(*input.tunnel_ready_ms);
  if (input.first_inbound_byte_ms) t["firstInboundByte"] = clamp_report_ms(*input.first_inbound_byte_ms);
  return t;
}

Json probes(const std::vector<ProbeResult>& results) {
  Json list = Json::array();
  for (const ProbeResult& p : results) {
    list.push_back({{"ms", clamp_report_ms(p.ms)}, {"ok", p.ok}, {"outcome", p.outcome}, {"target", p.target}});
  }
  return list;
}

Json split(const std::optional<std::uint32_t>& count) {
  if (!count) return {{"mode", "off"}};
  return {{"count", *count}, {"mode", "vpn_only"}};
}

// Whole minutes since the record arrived; a time difference that does not fit counts as none.
std::optional<std::int64_t> config_age_minutes(std::int64_t now_ms, std::int64_t received_at) {
  std::int64_t elapsed = 0;
  if (__builtin_sub_overflow(now_ms, received_at, &elapsed)) return std::nullopt;
  return std::max<std::int64_t>(0, elapsed / kMsPerMinute);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string error_line(std::string_view error, const std::optional<Endpoint>& endpoint) {
  std::string line = text::to_valid_utf8(error);
  if (endpoint && !endpoint->host.empty()) line = replace_all(std::move(line), endpoint->host, kNodePlaceholder);
  return std::string(text::cut_scalars(line, kMaxErrorLineChars));
}

void add_service_keys(Json& report, const AttemptReportInput& input) {
  if (input.list_access != ListAccess::kUnset) {
    report["listAccess"] = input.list_access == ListAccess::kPaid ? "paid" : "free";
  }
  if (input.record.node_id) {
    if (auto id = json::parse_signed_decimal(*input.record.node_id)) report["nodeId"] = *id;
  }
  if (std::string label = node_label(input.record.display_name); !label.empty()) report["nodeLabel"] = label;
  const std::optional<Endpoint> endpoint = read_endpoint(input.payload);
  if (endpoint) {
    report["endpoint"] = {{"host", endpoint->host}, {"port", endpoint->port ? Json(*endpoint->port) : Json(nullptr)}};
  }
  if (Json details = transport_details(input.payload); !details.empty()) report["transportDetails"] = details;
  if (input.record.received_at) {
    if (auto age = config_age_minutes(input.client_time_ms, *input.record.received_at)) report["configAgeMin"] = *age;
  }
  if (input.engine_error && !input.engine_error->empty()) {
    report["engineErrorLine"] = error_line(*input.engine_error, endpoint);
  }
}

}  // namespace

Json build_attempt_report(const AttemptReportInput& input, const ReportSystem& system) {
  Json report = Json::object();
  report["id"] = sys::random_uuid_v4();
  report["kind"] = "attempt";
  report["attemptId"] = input.attempt_id;
  report["attemptIndex"] = input.attempt_index;
  report["trigger"] = input.trigger;
  report["clientTime"] = client_time_text(input.client_time_ms);
  report["origin"] = origin_label(input);
  report["transport"] = transport_label(input.payload);
  report["result"] = input.result;
  report["phase"] = input.phase;
  report["tunnelCreated"] = input.tunnel_created;
  report["timingsMs"] = timings(input);
  if (!input.probes.empty()) report["probes"] = probes(input.probes);
  report["network"] = {{"type", network_label(input.network_type)}};
  report["os"] = system.os;
  report["model"] = "x86_64";
  report["app"] = {
      {"build", api::kAppBuildNumber}, {"channel", api::kDistributionChannel}, {"version", api::kAppVersion}};
  if (system.region) report["region"] = *system.region;
  report["tzOffsetMin"] = system.tz_offset_min;
  report["appState"] = "foreground";
  report["split"] = split(input.split_count);

  const bool service_provided = input.record.origin == RecordOrigin::kZorvManaged || input.in_zorv_list;
  if (service_provided) add_service_keys(report, input);
  if (input.engine_error && !input.engine_error->empty()) {
    report["engineError"] = classify_engine_error(*input.engine_error);
  }
  return report;
}

}  // namespace zorv::attempts
