#include "attempts/attempt_report.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "json/json_text.hpp"

namespace zorv::attempts {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'700'000'000'123;  // 2023-11-14T22:13:20.123Z

const ReportSystem kSystem{"Linux debian 12", "DE", 180};

ConfigRecord catalog_record() {
  ConfigRecord r;
  r.config_id = "zorv:777";
  r.origin = RecordOrigin::kZorvManaged;
  r.protocol = Protocol::kTrojan;
  r.transport = "TROJAN";
  r.node_id = "42";
  r.server_config_id = "777";
  r.display_name = "Germany \u00B7 Frankfurt \u00B7 2";
  r.received_at = kNow - 3 * 60'000 - 59'999;  // 3 whole minutes
  return r;
}

ConfigRecord user_record() {
  ConfigRecord r = catalog_record();
  r.config_id = "imported:ab12";
  r.origin = RecordOrigin::kUserImported;
  r.server_config_id.reset();
  return r;
}

const json kPayload = {
    {"transport", "TROJAN"},
    {"config", {{"server", {{"host", "203.0.113.7"}, {"port", 443}, {"sni", "cdn.example"}, {"alpn", {"h2"}}}}}}};

AttemptReportInput base_input(ConfigRecord record) {
  AttemptReportInput in;
  in.attempt_id = "attempt-1";
  in.attempt_index = 1;
  in.trigger = "user_tap";
  in.record = std::move(record);
  in.payload = kPayload;
  in.network_type = store::NetworkType::kWifi;
  in.list_access = ListAccess::kPaid;
  in.total_ms = 1'234;
  in.client_time_ms = kNow;
  return in;
}

AttemptReportInput failed_start(ConfigRecord record) {
  AttemptReportInput in = base_input(std::move(record));
  in.result = "engine_failed";
  in.phase = "engine_start";
  in.engine_error = "dial tcp 203.0.113.7:443: i/o timeout";
  return in;
}

AttemptReportInput no_traffic(ConfigRecord record) {
  AttemptReportInput in = base_input(std::move(record));
  in.result = "no_traffic";
  in.phase = "traffic_probe";
  in.tunnel_created = true;
  in.tunnel_ready_ms = 900;
  in.probes = {{"timeout", "google_204", 8'000, false}, {"503", "cloudflare_trace", 120, false}};
  in.engine_error = "read: connection reset by peer";
  return in;
}

AttemptReportInput success(ConfigRecord record) {
  AttemptReportInput in = base_input(std::move(record));
  in.result = "ok";
  in.phase = "done";
  in.tunnel_created = true;
  in.tunnel_ready_ms = -5;
  in.first_inbound_byte_ms = 900'000;
  in.split_count = 2;
  in.probes = {{"204", "google_204", 310, true}};
  return in;
}

// The written text with the random id replaced, after checking that it is a version 4 UUID.
std::string written(json report) {
  const std::regex uuid{"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"};
  EXPECT_TRUE(std::regex_match(report.at("id").get<std::string>(), uuid));
  report["id"] = "ID";
  return zorv::json::to_json_text(report);
}

constexpr std::string_view kCommon =
    R"("app":{"build":2,"channel":"direct","version":"0.3.0"},"appState":"foreground","attemptId":"attempt-1",)"
    R"("attemptIndex":1,"clientTime":"2023-11-14T22:13:20.123Z",)";
constexpr std::string_view kCatalogKeys = R"("configAgeMin":3,"endpoint":{"host":"203.0.113.7","port":443},)";
constexpr std::string_view kSystemKeys = R"("model":"x86_64","network":{"type":"wifi"},)";
constexpr std::string_view kCatalogNode = R"("nodeId":42,"nodeLabel":"Germany · Frankfurt","origin":"zorv_catalog",)";

TEST(BuildAttemptReport, GoldenReportsOfTheThreeEndingsForACatalogConfiguration) {
  const std::string prefix = "{" + std::string(kCommon) + std::string(kCatalogKeys);
  EXPECT_EQ(written(build_attempt_report(failed_start(catalog_record()), kSystem)),
            prefix +
                R"("engineError":"dial_timeout","engineErrorLine":"dial tcp <node>:443: i/o timeout",)"
                R"("id":"ID","kind":"attempt","listAccess":"paid",)" +
                std::string(kSystemKeys) + std::string(kCatalogNode) +
                R"("os":"Linux debian 12","phase":"engine_start","region":"DE","result":"engine_failed",)"
                R"("split":{"mode":"off"},"timingsMs":{"total":1234},"transport":"TROJAN",)"
                R"("transportDetails":{"alpn":["h2"],"sni":"cdn.example"},"trigger":"user_tap",)"
                R"("tunnelCreated":false,"tzOffsetMin":180})");
  EXPECT_EQ(written(build_attempt_report(no_traffic(catalog_record()), kSystem)),
            prefix +
                R"("engineError":"eof_reset","engineErrorLine":"read: connection reset by peer",)"
                R"("id":"ID","kind":"attempt","listAccess":"paid",)" +
                std::string(kSystemKeys) + std::string(kCatalogNode) +
                R"("os":"Linux debian 12","phase":"traffic_probe",)"
                R"("probes":[{"ms":8000,"ok":false,"outcome":"timeout","target":"google_204"},)"
                R"({"ms":120,"ok":false,"outcome":"503","target":"cloudflare_trace"}],)"
                R"("region":"DE","result":"no_traffic",)"
                R"("split":{"mode":"off"},"timingsMs":{"total":1234,"tunnelReady":900},"transport":"TROJAN",)"
                R"("transportDetails":{"alpn":["h2"],"sni":"cdn.example"},"trigger":"user_tap",)"
                R"("tunnelCreated":true,"tzOffsetMin":180})");
  EXPECT_EQ(written(build_attempt_report(success(catalog_record()), kSystem)),
            prefix + R"("id":"ID","kind":"attempt","listAccess":"paid",)" + std::string(kSystemKeys) +
                std::string(kCatalogNode) +
                R"("os":"Linux debian 12","phase":"done",)"
                R"("probes":[{"ms":310,"ok":true,"outcome":"204","target":"google_204"}],)"
                R"("region":"DE","result":"ok","split":{"count":2,"mode":"vpn_only"},)"
                R"("timingsMs":{"firstInboundByte":600000,"total":1234,"tunnelReady":0},"transport":"TROJAN",)"
                R"("transportDetails":{"alpn":["h2"],"sni":"cdn.example"},"trigger":"user_tap",)"
                R"("tunnelCreated":true,"tzOffsetMin":180})");
}

TEST(BuildAttemptReport, GoldenReportsOfTheThreeEndingsForTheUsersOwnConfiguration) {
  // Nothing about the user's own server leaves the machine: no endpoint, node, list access,
  // transport details, age or raw error line; only the error class.
  const std::string prefix = "{" + std::string(kCommon);
  const std::string tail = R"("os":"Linux debian 12",)";
  EXPECT_EQ(written(build_attempt_report(failed_start(user_record()), kSystem)),
            prefix + R"("engineError":"dial_timeout","id":"ID","kind":"attempt",)" + std::string(kSystemKeys) +
                R"("origin":"third_party",)" + tail +
                R"("phase":"engine_start","region":"DE","result":"engine_failed","split":{"mode":"off"},)"
                R"("timingsMs":{"total":1234},"transport":"TROJAN","trigger":"user_tap","tunnelCreated":false,)"
                R"("tzOffsetMin":180})");
  EXPECT_EQ(written(build_attempt_report(no_traffic(user_record()), kSystem)),
            prefix + R"("engineError":"eof_reset","id":"ID","kind":"attempt",)" + std::string(kSystemKeys) +
                R"("origin":"third_party",)" + tail +
                R"("phase":"traffic_probe",)"
                R"("probes":[{"ms":8000,"ok":false,"outcome":"timeout","target":"google_204"},)"
                R"({"ms":120,"ok":false,"outcome":"503","target":"cloudflare_trace"}],)"
                R"("region":"DE","result":"no_traffic","split":{"mode":"off"},)"
                R"("timingsMs":{"total":1234,"tunnelReady":900},"transport":"TROJAN","trigger":"user_tap",)"
                R"("tunnelCreated":true,"tzOffsetMin":180})");
  EXPECT_EQ(written(build_attempt_report(success(user_record()), kSystem)),
            prefix + R"("id":"ID","kind":"attempt",)" + std::string(kSystemKeys) + R"("origin":"third_party",)" + tail +
                R"("phase":"done","probes":[{"ms":310,"ok":true,"outcome":"204","target":"google_204"}],)"
                R"("region":"DE","result":"ok","split":{"count":2,"mode":"vpn_only"},)"
                R"("timingsMs":{"firstInboundByte":600000,"total":1234,"tunnelReady":0},"transport":"TROJAN",)"
                R"("trigger":"user_tap","tunnelCreated":true,"tzOffsetMin":180})");
}

TEST(BuildAttemptReport, OptionalKeysAreLeftOutWhenTheirSourceIsMissing) {
  AttemptReportInput in = failed_start(user_record());
  in.in_zorv_list = true;  // a list on the service's own host counts as the service's
  in.list_access = ListAccess::kUnset;
  in.record.node_id = "12a";
  in.record.display_name = "<>";
  in.record.received_at.reset();
  in.payload = json{{"transport", "WG"}, {"config", json::object()}};
  in.engine_error = "";
  in.probes.clear();

  const json report = build_attempt_report(in, ReportSystem{"Linux", std::nullopt, 0});
  EXPECT_EQ(report.at("origin"), "zorv_list");
  for (std::string_view key : {"listAccess", "nodeId", "nodeLabel", "endpoint", "transportDetails", "configAgeMin",
                               "engineError", "engineErrorLine", "probes", "region"}) {
    EXPECT_FALSE(report.contains(key)) << key;
  }
}

TEST(BuildAttemptReport, ErrorLineHidesEveryMentionOfTheHostAndKeeps240Characters) {
  AttemptReportInput in = failed_start(catalog_record());
  in.engine_error = "203.0.113.7 refused; retry 203.0.113.7 " + std::string(300, 'x');
  const std::string line = build_attempt_report(in, kSystem).at("engineErrorLine");
  EXPECT_EQ(line, "<node> refused; retry <node> " + std::string(240 - 29, 'x'));
}

TEST(BuildAttemptReport, ConfigurationAgeNeverNegative) {
  AttemptReportInput in = success(catalog_record());
  in.record.received_at = kNow + 120'000;  // the clock went back
  EXPECT_EQ(build_attempt_report(in, kSystem).at("configAgeMin"), 0);
}

TEST(ListAccess, FromTheRecordsListElseFromThePlan) {
  store::StoreData data;
  store::ServerList paid;
  paid.id = "list:paid";
  paid.access = "paid";
  paid.zorv = true;
  store::ServerList free_list;
  free_list.id = "list:free";
  free_list.access = "trial";
  store::ServerList unset;
  unset.id = "list:unset";
  data.server_lists = {paid, free_list, unset};

  struct Case {
    std::string_view name;
    std::optional<std::string> list_id;
    std::optional<std::string> plan;
    ListAccess want;
  };
  const Case cases[] = {
      {"paid list", "list:paid", "FREE", ListAccess::kPaid},
      {"any other access text", "list:free", "PRO", ListAccess::kFree},
      {"list without access", "list:unset", "PRO", ListAccess::kUnset},
      {"unknown list: the plan", "list:gone", "FREE", ListAccess::kFree},
      {"no list, another plan", std::nullopt, "PREMIUM", ListAccess::kPaid},
      {"no list, no plan", std::nullopt, std::nullopt, ListAccess::kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record;
    record.server_list_id = c.list_id;
    data.subscription.plan = c.plan;
    EXPECT_EQ(list_access(data, record), c.want);
  }

  ConfigRecord in_paid;
  in_paid.server_list_id = "list:paid";
  ConfigRecord in_free = in_paid;
  in_free.server_list_id = "list:free";
  EXPECT_TRUE(is_in_zorv_list(data, in_paid));
  EXPECT_FALSE(is_in_zorv_list(data, in_free));
}

}  // namespace
}  // namespace zorv::attempts
