/*
 * Ends sessions through an engine from the test bed and then checks what saved_store returns,
 * while the mapping of failure codes is tested alone with a table. The fixtures are a managed
 * configuration, whose ending queues a session result, and a user's own, whose ending queues none.
 * Times are offsets from the bed's clock, so expected values can be exact.
 */
#include "engine/connect/session_endings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using attempts::DisconnectReason;
using attempts::FailureReason;
using namespace testing;

constexpr std::string_view kProfile = "net-1";

ConfigRecord managed_record() {
  ConfigRecord r;
  r.config_id = "zorv:777";
  r.origin = RecordOrigin::kZorvManaged;
  r.protocol = Protocol::kTrojan;
  r.location_id = "location-v1:country:DE";
  // The queued result reports this id as configId, not the prefixed config_id.
  r.server_config_id = "777";
  return r;
}

// Without a location_id, charging this record also covers the case with no location to charge.
ConfigRecord ending_user_record() {
  ConfigRecord r;
  r.config_id = "imported:ab";
  r.origin = RecordOrigin::kUserImported;
  r.protocol = Protocol::kWireguard;
  return r;
}

store::ActiveSession active_session(std::string config_id, std::int64_t connected_at) {
  store::ActiveSession a;
  a.session_id = "session-1";
  a.attempt_id = "attempt-1";
  a.config_id = std::move(config_id);
  a.network_profile_id = std::string(kProfile);
  a.network_type = store::NetworkType::kWifi;
  // The start lies 2 s before the connection; the endedAt check for a connection in the future
  // depends on this offset.
  a.started_at = connected_at - 2'000;
  a.connect_time_ms = 1'500;
  a.first_traffic_ms = 1'800;
  a.connected_at = connected_at;
  return a;
}

TEST(BookFailureCode, CodesAreComparedAsExactText) {
  struct Case {
    std::string_view code;
    FailureBooking want;
  };
  // The lower-case no_traffic and the codes without a rule of their own get the charged
  // TUNNEL_FAILED booking; only the two configuration codes spare the protocol.
  const Case cases[] = {
      {"NO_TRAFFIC", {DisconnectReason::kNoTraffic, FailureReason::kNoTraffic, true}},
      {"DNS_FAILURE", {DisconnectReason::kDnsFailure, FailureReason::kDnsFailure, true}},
      {"TUNNEL_DIED", {DisconnectReason::kTunnelDied, FailureReason::kTunnelDied, true}},
      {"CONFIG_INVALID", {DisconnectReason::kTunnelFailed, FailureReason::kConfigInvalid, false}},
      {"CONFIG_UNSUPPORTED", {DisconnectReason::kTunnelFailed, FailureReason::kConfigInvalid, false}},
      {"CONFIG_MISSING", {DisconnectReason::kTunnelFailed, FailureReason::kTunnelFailed, true}},
      {"no_traffic", {DisconnectReason::kTunnelFailed, FailureReason::kTunnelFailed, true}},
      {"TUNNEL_FAILED", {DisconnectReason::kTunnelFailed, FailureReason::kTunnelFailed, true}},
      {"BAD_REQUEST", {DisconnectReason::kTunnelFailed, FailureReason::kTunnelFailed, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(book_failure_code(c.code), c.want);
  }
}

TEST(EndSessionWithFailure, ConfigurationFaultCoolsTheConfigurationButSparesTheProtocol) {
  ServiceBed s;
  auto engine = s.bed.make_engine();
  const std::int64_t now = s.bed.clock().now_ms();
  const NetworkProfile profile{std::string(kProfile), store::NetworkType::kEthernet};

  // The engine was made without this record, so the charge has to work from the copy passed in.
  end_session_with_failure(*engine, managed_record(), profile, "attempt-9", now - 3'000, 2'500, "CONFIG_UNSUPPORTED");

  const store::StoreData saved = saved_store(*engine);
  const NetworkStats& stats = saved.stats.at(std::string(kProfile));
  // There is no protocol entry at all, rather than one with a zero count, while the configuration
  // and its location are both charged.
  EXPECT_TRUE(stats.protocols.empty());
  EXPECT_EQ(stats.configs.at("zorv:777").cooldown_until, now + 60'000);
  EXPECT_EQ(stats.locations.at("location-v1:country:DE").failures, 1u);
  ASSERT_EQ(saved.outbox.size(), 1u);
  const nlohmann::json& result = saved.outbox[0];
  EXPECT_EQ(result["disconnectReason"], "TUNNEL_FAILED");
  EXPECT_EQ(result["failureReason"], "CONFIG_INVALID");
  EXPECT_EQ(result["attemptId"], "attempt-9");
  EXPECT_EQ(result["networkType"], "ETHERNET");
  // The attempt never connected, so its duration is 0 and its first traffic time null.
  EXPECT_EQ(result["connectedDurationMs"], 0);
  EXPECT_EQ(result["firstTrafficTimeMs"], nullptr);
  EXPECT_EQ(result["endedAt"], now);

  // The user's own configuration is charged, protocol included, but reports no session.
  end_session_with_failure(*engine, ending_user_record(), profile, "attempt-10", now, 100, "TUNNEL_FAILED");
  const store::StoreData after = saved_store(*engine);
  EXPECT_EQ(after.stats.at(std::string(kProfile)).protocols.at(Protocol::kWireguard).failures, 1u);
  EXPECT_EQ(after.outbox.size(), 1u);
}

TEST(EndActiveSession, WithoutASessionNothingChangesNorIsSaved) {
  ServiceBed s;
  auto engine = s.bed.make_engine();
  end_active_session(*engine, DisconnectReason::kUserDisconnect, std::nullopt);
  // The return before the save keeps the file from being created.
  EXPECT_FALSE(std::filesystem::exists(store_file(*engine)));
}

TEST(EndActiveSession, DeletedConfigurationClearsTheSessionAndSavesOnly) {
  ServiceBed s;
  store::StoreData data;
  // The data holds the session but no records, so the lookup of this id fails.
  data.active_session = active_session("zorv:gone", s.bed.clock().now_ms() - 10'000);
  auto engine = s.bed.make_engine(data);

  end_active_session(*engine, DisconnectReason::kTunnelDied, FailureReason::kTunnelDied);

  const store::StoreData saved = saved_store(*engine);
  EXPECT_FALSE(saved.active_session.has_value());
  EXPECT_TRUE(saved.outbox.empty());
  // A failure was given, but without a record there is no protocol or location to charge, so not
  // even an empty network entry appears.
  EXPECT_TRUE(saved.stats.empty());
}

TEST(EndActiveSession, QueuesTheResultAndChargesOnlyGivenFailures) {
  struct Case {
    std::string_view name;
    DisconnectReason disconnect;
    std::optional<FailureReason> failure;
    std::int64_t connected_ago_ms;
    bool want_config_charged, want_protocol_charged;
    std::uint64_t want_duration;
  };
  // A refused login charges the configuration but not the protocol. The last row connects 5 s
  // after now, which has to give a duration of 0 and not a negative difference turned into a huge
  // unsigned number.
  const Case cases[] = {
      {"user disconnect", DisconnectReason::kUserDisconnect, std::nullopt, 60'000, false, false, 60'000},
      {"dead tunnel", DisconnectReason::kTunnelDied, FailureReason::kTunnelDied, 60'000, true, true, 60'000},
      {"refused login", DisconnectReason::kAuthFailed, FailureReason::kAuthFailed, 60'000, true, false, 60'000},
      {"no traffic", DisconnectReason::kNoTraffic, FailureReason::kNoTraffic, 60'000, true, true, 60'000},
      {"connected in the future", DisconnectReason::kVpnReplaced, std::nullopt, -5'000, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own bed, so no outbox entry or statistics carry over.
    ServiceBed s;
    const std::int64_t now = s.bed.clock().now_ms();
    store::StoreData data;
    data.records = {managed_record()};
    data.active_session = active_session("zorv:777", now - c.connected_ago_ms);
    auto engine = s.bed.make_engine(data);

    end_active_session(*engine, c.disconnect, c.failure);

    const store::StoreData saved = saved_store(*engine);
    EXPECT_FALSE(saved.active_session.has_value());
    // A session ended without a failure creates no entry for the network, so find is used where at
    // would throw.
    const auto stats = saved.stats.find(std::string(kProfile));
    const bool config_charged = stats != saved.stats.end() && stats->second.configs.contains("zorv:777");
    const bool protocol_charged = stats != saved.stats.end() && stats->second.protocols.contains(Protocol::kTrojan);
    EXPECT_EQ(config_charged, c.want_config_charged);
    EXPECT_EQ(protocol_charged, c.want_protocol_charged);
    ASSERT_EQ(saved.outbox.size(), 1u);
    const nlohmann::json& result = saved.outbox[0];
    EXPECT_EQ(result["connectedDurationMs"], c.want_duration);
    EXPECT_EQ(result["configId"], "777");
    EXPECT_EQ(result["attemptId"], "attempt-1");
    EXPECT_EQ(result["firstTrafficTimeMs"], 1'800);
    // In the future row the start is now + 5'000 - 2'000 = now + 3'000, and endedAt is raised to
    // it; in the other rows the start is past and endedAt is now.
    EXPECT_EQ(result["endedAt"], std::max(now, now - c.connected_ago_ms - 2'000));  // never before the start
  }
}

TEST(EndActiveSession, UsersOwnConfigurationQueuesNoResult) {
  ServiceBed s;
  store::StoreData data;
  data.records = {ending_user_record()};
  data.active_session = active_session("imported:ab", s.bed.clock().now_ms());
  auto engine = s.bed.make_engine(data);

  end_active_session(*engine, DisconnectReason::kUserDisconnect, std::nullopt);
  const store::StoreData saved = saved_store(*engine);
  // The session is cleared all the same, so the empty outbox doesn't come from the call stopping
  // early.
  EXPECT_FALSE(saved.active_session.has_value());
  EXPECT_TRUE(saved.outbox.empty());
}

}  // namespace
}  // namespace zorv::engine
