/*
 * Runs connection attempts against an engine whose daemon, web service and clock are fakes, then
 * compares the returned outcome with what is left in the view, the store and the recorded
 * requests. Tests seed the store through engine_with. The first one goes through connect_selection
 * and so also covers the view and the report upload, while the others run the attempt alone. Where
 * the attempt pauses between two probe rounds, it runs on a second thread so that the test can
 * advance the clock.
 */
#include "engine/connect/connection_attempt.hpp"

#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/connect_test_support.hpp"
#include "engine/engine.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperErrorCode;
using nlohmann::json;
using zorv::testing::FakeReply;
using namespace testing;

constexpr std::string_view kAttempts = "/client/attempts";

// The connect generation is read when the request is built. Raising it afterwards makes the
// attempt count as superseded, so build the request right before running it.
AttemptRequest request_for(Engine& engine, std::string config_id, std::optional<std::int64_t> deadline = {}) {
  return AttemptRequest{std::move(config_id), ConnectTrigger::kUserTap, engine.connect_generation(), 0, deadline};
}

// Blocks until the attempt ends, so it suits cases that never pause on the fake clock. Work that
// belongs to the caller of an attempt, such as showing a failure in the view, does not happen
// here.
AttemptOutcome attempt(ConnectBed& s, Engine& engine, std::string config_id) {
  return s.bed.run(run_connection_attempt(engine, request_for(engine, std::move(config_id))));
}

// The attempt reports the service was sent, oldest first.
std::vector<json> uploaded_reports(ConnectBed& s) {
  std::vector<json> reports;
  // One upload can carry several records, so the bodies are flattened into a single list.
  for (const json& body : s.bodies_sent_to(kAttempts)) {
    for (const json& r : body.at("records")) reports.push_back(r);
  }
  return reports;
}

TEST(ConnectionAttempt, ImportedSelectionConnectsBooksAndReports) {
  ConnectBed s;
  // The answer is scripted before connecting because the upload starts without a further call from
  // the test.
  s.service.on("POST", std::string(kAttempts), FakeReply::with(200));
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(user_record(key, "u1"));
    data.selection = store::Selection::imported("u1");
  });
  // Exact comparison with this value works because the test never advances the clock while
  // connecting.
  const std::int64_t now = s.bed.clock().now_ms();

  s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false));

  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.status, ConnectionStatus::kConnected);
  EXPECT_EQ(view.config_id, "u1");
  EXPECT_EQ(view.name, "My server");
  EXPECT_EQ(view.connected_at, now);
  const auto starts = start_requests(s.bed.helper());
  ASSERT_EQ(starts.size(), 1u);
  const std::string session = starts[0].at("session");
  // The third group must start with 4 and the fourth with 8, 9, a or b, which is the form of a
  // random (version 4) UUID in lower case.
  EXPECT_TRUE(
      std::regex_match(session, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(starts[0].at("envelope"), xray_payload());
  const std::vector<std::string> lines = s.bed.helper().request_lines();
  // Searched in the raw line, so an empty app list has to be written out rather than omitted.
  // Using the last line also shows that no request followed the start.
  EXPECT_NE(lines.back().find(R"("split":{"apps":[]})"), std::string::npos) << lines.back();

  const store::StoreData data = saved_store(*engine);
  ASSERT_TRUE(data.active_session);
  // The daemon knows the tunnel by the attempt id. A later status sync compares these two to
  // recognise the tunnel, so they must stay equal.
  EXPECT_EQ(data.active_session->attempt_id, session);
  EXPECT_EQ(data.active_session->config_id, "u1");
  EXPECT_EQ(data.active_session->connected_at, now);
  // The stored session has an id of its own, distinct from the attempt id sent to the daemon.
  EXPECT_NE(data.active_session->session_id, session);
  const NetworkStats& stats = data.stats.at(profile_id(*engine));
  EXPECT_EQ(stats.last_good_config_id, "u1");
  EXPECT_EQ(stats.configs.at("u1").successes, 1u);
  EXPECT_EQ(stats.protocols.at(Protocol::kXray).successes, 1u);
  EXPECT_EQ(data.records.at(0).last_used_at, now);
  EXPECT_FALSE(engine->with_traffic_check([](const TrafficCheck& c) { return c.armed; }));

  // connect_selection does not wait for the upload, hence the polling. The assertion also protects
  // the access to the first report below.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return !uploaded_reports(s).empty(); }, std::chrono::seconds{10}));
  const json report = uploaded_reports(s).at(0);
  EXPECT_EQ(report.at("result"), "ok");
  EXPECT_EQ(report.at("phase"), "done");
  EXPECT_EQ(report.at("attemptId"), session);
  EXPECT_EQ(report.at("trigger"), "user_tap");
}

TEST(ConnectionAttempt, EndsBeforeTheDaemonWhenTheRecordIsGoneOrSealedWrong) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    ConfigRecord broken = user_record(key, "broken");
    broken.encrypted_payload = user_record(key, "other").encrypted_payload;  // sealed for another record
    data.records.push_back(broken);
  });
  // Puts the view into the state a caller would have set, so that the check below can tell an
  // untouched view from one reset to its defaults.
  engine->with_view([](ConnectionView& v) { v.status = ConnectionStatus::kConnecting; });

  EXPECT_EQ(attempt(s, *engine, "gone"), AttemptOutcome::failed("CONFIG_INVALID", "configuration vanished"));
  EXPECT_EQ(view_of(*engine), ConnectionView{.status = ConnectionStatus::kConnecting}) << "the view is untouched";
  // The payload was sealed for the record "other", and opening it under the id "broken" fails: a
  // payload cannot be moved between records.
  EXPECT_EQ(attempt(s, *engine, "broken"), AttemptOutcome::failed("CONFIG_INVALID", "configuration does not decrypt"));
  // Not even a status request is sent, and no attempt is booked, since both failures are found in
  // the store alone.
  EXPECT_TRUE(s.bed.helper().request_lines().empty());
  EXPECT_TRUE(held_store(*engine).attempts.empty());
}

// Each refusal counts against the configuration, but an unsupported configuration does not count
// against its protocol: that says nothing about how the protocol fares on this network.
TEST(ConnectionAttempt, RefusedStartIsBookedByItsCode) {
  struct Case {
    std::string_view name;
    std::optional<HelperErrorCode> code;  // none: {ok false} without code or text
    std::string message;
    bool managed;
    std::string want_code;
    std::string_view want_result;
    bool want_protocol_charged;
  };
  // Unsupported and DNS refusals are reported as engine_failed, the others as tunnel_failed. A
  // reply without a code falls back to TUNNEL_FAILED with an empty message.
  const Case cases[] = {
      {"unsupported, managed", HelperErrorCode::kConfigUnsupported, "unsupported: x", true, "CONFIG_UNSUPPORTED",
       "engine_failed", false},
      {"unsupported, user's own", HelperErrorCode::kConfigUnsupported, "unsupported: x", false, "CONFIG_UNSUPPORTED",
       "engine_failed", false},
      {"dns", HelperErrorCode::kDnsFailure, "server address did not resolve", true, "DNS_FAILURE", "engine_failed",
       true},
      {"tunnel failed", HelperErrorCode::kTunnelFailed, "tunnel interface did not appear", true, "TUNNEL_FAILED",
       "tunnel_failed", true},
      {"bad request", HelperErrorCode::kBadRequest, "malformed request", true, "BAD_REQUEST", "tunnel_failed", true},
      {"no code at all", std::nullopt, "", true, "TUNNEL_FAILED", "tunnel_failed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bed for each case keeps the counters below at exactly one.
    ConnectBed s;
    if (c.code) {
      s.bed.helper().refuse_starts(std::pair{*c.code, c.message});
    } else {
      s.bed.helper().script([](std::string_view) {
        return zorv::testing::HelperReply{.line = R"({"ok":false})"
                                                  "\n"};
      });
    }
    auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& key) {
      data.records.push_back(c.managed ? managed_record(key, "c1", "loc-1") : user_record(key, "c1"));
    });

    EXPECT_EQ(attempt(s, *engine, "c1"), AttemptOutcome::failed(c.want_code, c.message));

    const store::StoreData data = saved_store(*engine);
    const NetworkStats& stats = data.stats.at(profile_id(*engine));
    EXPECT_EQ(stats.configs.at("c1").failures, 1u);
    EXPECT_EQ(stats.protocols.contains(Protocol::kXray), c.want_protocol_charged);
    // Only the managed record queues an event for the service; the same refusal of a user's own
    // record leaves the outbox empty.
    EXPECT_EQ(data.outbox.size(), c.managed ? 1u : 0u);
    ASSERT_EQ(data.attempts.size(), 1u);
    EXPECT_EQ(data.attempts[0].at("result"), c.want_result);
    EXPECT_EQ(data.attempts[0].at("phase"), "engine_start");
    EXPECT_FALSE(data.active_session);
    EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnecting) << "the caller shows the failure";
  }
}

TEST(ConnectionAttempt, AuthRejectionKeepsTheConfigurationOutForAnHourUntilASuccess) {
  ConnectBed s;
  // Refuses a single start, so the second attempt below gets through. The code is the ordinary
  // tunnel failure; what differs from the table above is the message text.
  s.bed.helper().refuse_next_start(HelperErrorCode::kTunnelFailed, "auth failed: 401");
  auto engine = s.engine_with(
      [](store::StoreData& data, const store::VaultKey& key) { data.records.push_back(user_record(key, "c1")); });
  const std::int64_t now = s.bed.clock().now_ms();

  EXPECT_EQ(attempt(s, *engine, "c1").kind, AttemptOutcome::Kind::kFailed);
  // One hour is 60 * 60 * 1000 = 3,600,000 ms, counted from the fake clock, which has not moved.
  EXPECT_EQ(held_store(*engine).auth_rejected_until.at("c1"), now + 3'600'000);

  // The clock still stands before the end of that hour, yet the attempt runs: it does not enforce
  // the exclusion itself. Its success removes the entry early.
  EXPECT_EQ(attempt(s, *engine, "c1"), AttemptOutcome::done());
  EXPECT_FALSE(held_store(*engine).auth_rejected_until.contains("c1"));
}

TEST(ConnectionAttempt, DaemonThatCannotBeUsedIsFatalAndBooksNothing) {
  ConnectBed s;
  s.bed.helper().refuse_starts(std::pair{HelperErrorCode::kTunnelBusy, "another user's tunnel is running"});
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
  });

  // A busy daemon gives a fatal outcome instead of a failed one. The configuration is not to
  // blame, so stats, outbox and attempts all stay empty, even for a managed record.
  EXPECT_EQ(attempt(s, *engine, "c1"), AttemptOutcome::fatal("TUNNEL_BUSY", "another user's tunnel is running"));
  const store::StoreData data = held_store(*engine);
  EXPECT_TRUE(data.stats.empty());
  EXPECT_TRUE(data.outbox.empty());
  EXPECT_TRUE(data.attempts.empty());
}

TEST(ConnectionAttempt, ServiceConfigurationWithoutYoutubeTriesItOnceMoreThenStops) {
  ConnectBed s;
  s.fail_probe("youtube");
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
  });
  const std::int64_t started = s.bed.clock().now_ms();

  // The attempt sleeps on the fake clock between rounds, so running it on this thread would block
  // before the clock could be advanced.
  auto outcome = std::async(std::launch::async, [&] { return attempt(s, *engine, "c1"); });
  // Wait for the sleeper before advancing; a pause that began after the advance would still be
  // waiting when the outcome is collected.
  ASSERT_TRUE(s.bed.clock().wait_for_sleepers(1));
  EXPECT_EQ(s.probe_requests("www.youtube.com"), 1u) << "round 0 is over before the pause";
  s.bed.clock().advance_ms(1000);

  EXPECT_EQ(outcome.get(), AttemptOutcome::failed("NO_TRAFFIC", "traffic does not pass through the server"));
  EXPECT_EQ(s.probe_requests("www.youtube.com"), 2u);
  EXPECT_EQ(s.probe_requests("www.gstatic.com"), 1u) << "round 1 repeats only what did not pass";
  EXPECT_EQ(s.probe_requests("www.cloudflare.com"), 1u);
  EXPECT_EQ(s.probe_requests("www.apple.com"), 1u);
  // The tunnel did start, so the failed probes must end with a stop, or the daemon would keep a
  // tunnel that passes no traffic.
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"start", "stop"}));
  EXPECT_EQ(s.bed.helper().status().state, helper_protocol::HelperState::kIdle);

  const store::StoreData data = held_store(*engine);
  ASSERT_EQ(data.attempts.size(), 1u);
  EXPECT_EQ(data.attempts[0].at("result"), "no_traffic");
  EXPECT_EQ(data.attempts[0].at("phase"), "traffic_probe");
  // Round 0 asks four probes and round 1 repeats the failed one, so 4 + 1 = 5 results are
  // recorded.
  EXPECT_EQ(data.attempts[0].at("probes").size(), 5u);
  EXPECT_EQ(data.outbox.size(), 1u);
  EXPECT_EQ(data.stats.at(profile_id(*engine)).protocols.at(Protocol::kXray).failures, 1u);
  EXPECT_GE(s.bed.clock().now_ms() - started, 1000);
}

// Of the three base probes gstatic and apple pass here, which is enough. The youtube failure would
// fail a managed configuration but does not count for a user's own.
TEST(ConnectionAttempt, UsersOwnConfigurationNeedsTwoBaseProbesOnly) {
  ConnectBed s;
  s.fail_probe("cloudflare_trace");
  s.fail_probe("youtube");
  auto engine = s.engine_with(
      [](store::StoreData& data, const store::VaultKey& key) { data.records.push_back(user_record(key, "u1")); });

  // Returns although nothing advances the clock, which shows that the attempt never paused.
  EXPECT_EQ(attempt(s, *engine, "u1"), AttemptOutcome::done());
  EXPECT_EQ(s.bed.clock().sleeper_count(), 0u);
  EXPECT_EQ(s.probe_requests("www.youtube.com"), 1u) << "no round 1";
  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
}

TEST(ConnectionAttempt, DeadlineTooNearSkipsRoundOneAfterThePause) {
  ConnectBed s;
  // With two base probes failing, one pass remains, below the two that a user's own configuration
  // needs, so round 0 cannot succeed.
  s.fail_probe("google_204");
  s.fail_probe("cloudflare_trace");
  auto engine = s.engine_with(
      [](store::StoreData& data, const store::VaultKey& key) { data.records.push_back(user_record(key, "u1")); });
  // The pause uses 1,000 of these 1,500 ms. The 500 ms left are too few for another round.
  const std::int64_t deadline = s.bed.clock().now_ms() + 1500;

  // Built by hand because the attempt helper passes no deadline.
  auto outcome = std::async(std::launch::async, [&] {
    return s.bed.run(run_connection_attempt(*engine, request_for(*engine, "u1", deadline)));
  });
  ASSERT_TRUE(s.bed.clock().wait_for_sleepers(1));
  s.bed.clock().advance_ms(1000);

  EXPECT_EQ(outcome.get().code, "NO_TRAFFIC");
  // A second round would have asked this failed probe again, making the count 2.
  EXPECT_EQ(s.probe_requests("www.gstatic.com"), 1u);
}

TEST(ConnectionAttempt, ConfigurationOfTheServicesOwnListArmsTheTrafficCheck) {
  ConnectBed s;
  auto engine = s.engine_with(
      [](store::StoreData& data, const store::VaultKey& key) { store_service_list_config(data, key, "l1"); });
  // Each field is given a non-default value so that the comparison below shows which ones a
  // successful connect clears.
  engine->with_traffic_check([](TrafficCheck& c) {
    c = TrafficCheck{.last_bytes = 5, .last_switch_at = 7, .switch_times = {7}, .last_check_at = 9, .failed_rounds = 1};
  });

  EXPECT_EQ(attempt(s, *engine, "l1"), AttemptOutcome::done());
  // Byte count, check time and failed rounds return to their defaults, while the switch history
  // survives. Adopting a running tunnel differs: it clears the history as well.
  EXPECT_EQ(engine->with_traffic_check([](const TrafficCheck& c) { return c; }),
            (TrafficCheck{.last_switch_at = 7, .switch_times = {7}, .armed = true}));
}

}  // namespace
}  // namespace zorv::engine
