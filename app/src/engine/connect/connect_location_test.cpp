/*
 * Runs whole connects against a fake helper and a test clock, then checks what the walk left
 * behind: the starts sent, the connection view, the prompt, the failure streak and the sync error.
 * Each test fills the store through engine_with and sets the helper's replies before it connects,
 * as the walk runs to its end inside that call. Tests that set no selection walk as auto; those
 * that need a streak or a location prompt select loc-1.
 */
#include "engine/connect/connect_location.hpp"

#include <gtest/gtest.h>

#include <future>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/connect_test_support.hpp"
#include "engine/connect/disconnect.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/catalog_sync.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperErrorCode;
using nlohmann::json;
using namespace testing;

// Managed configurations c1.. of loc-1, each with its own server address to tell the starts apart.
void store_configs(store::StoreData& data, const store::VaultKey& key, int count, bool one_protocol = true) {
  // Three charged failures of one protocol suppress it: mixed protocols keep all in play.
  constexpr Protocol kMixed[] = {Protocol::kXray, Protocol::kTrojan, Protocol::kVmess, Protocol::kShadowsocks,
                                 Protocol::kHysteria2};
  for (int i = 1; i <= count; ++i) {
    const std::string id = "c" + std::to_string(i);
    // With a count of 5 and mixed protocols, c1 to c5 get one protocol each; a sixth would start
    // again at Xray.
    const Protocol protocol = one_protocol ? Protocol::kXray : kMixed[(i - 1) % 5];
    // The last part of the address is i, so an expected host ending in 2 means c2 was started.
    data.records.push_back(managed_record(key, id, "loc-1", protocol, xray_payload("203.0.113." + std::to_string(i))));
  }
}

// The server addresses of the starts, in order.
std::vector<std::string> started_hosts(ConnectBed& s) {
  // One entry for each start, so a configuration started twice shows up twice. A start without a
  // server address makes at() throw instead of being passed over.
  std::vector<std::string> hosts;
  for (const json& start : start_requests(s.bed.helper()))
    hosts.push_back(start.at("envelope").at("config").at("server").at("host"));
  return hosts;
}

// Every sync in these tests fails (the fake service knows no device login), which leaves its code.
bool sync_ran(Engine& engine) {
  return engine.with_sync([](const SyncState& sync) { return sync.error.has_value(); });
}

TEST(ConnectLocation, FourFailingConfigurationsAreEachTriedOnce) {
  ConnectBed s;
  // Four refusals for five configurations: the walk must stop by its own limit, not because it ran
  // out of candidates. It picks no more once over 3 ids are excluded, so the fourth failure is the
  // last.
  for (int i = 1; i <= 4; ++i)
    s.bed.helper().refuse_next_start(HelperErrorCode::kTunnelFailed, "failure " + std::to_string(i));
  auto engine =
      s.engine_with([](store::StoreData& data, const store::VaultKey& key) { store_configs(data, key, 5, false); });

  connect(s, *engine);

  const std::vector<std::string> hosts = started_hosts(s);
  EXPECT_EQ(hosts.size(), 4u);
  // The set drops repeats, so four hosts left from four starts means that none was tried twice.
  EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()).size(), 4u);
  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.error_code, "TUNNEL_FAILED");
  // Each failure replaces the one before it, so the view shows the fourth.
  EXPECT_EQ(view.error, "failure 4");
  EXPECT_FALSE(sync_ran(*engine)) << "too many tried: no catalogue sync";
  EXPECT_EQ(held_store(*engine).failure_streak, FailureStreak{}) << "auto keeps no streak";
}

TEST(ConnectLocation, UnsupportedConfigurationGivesWayToTheNext) {
  ConnectBed s;
  s.bed.helper().refuse_next_start(HelperErrorCode::kConfigUnsupported, "unsupported: flow");
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) { store_configs(data, key, 2); });

  connect(s, *engine);

  EXPECT_EQ(started_hosts(s), (std::vector<std::string>{"203.0.113.1", "203.0.113.2"}));
  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  EXPECT_EQ(view_of(*engine).config_id, "c2");
  const store::StoreData data = held_store(*engine);
  // The walk stays on one network, so the first entry holds its statistics.
  const NetworkStats& stats = data.stats.begin()->second;
  EXPECT_EQ(stats.configs.at("c1").failures, 1u);
  EXPECT_EQ(stats.protocols.at(Protocol::kXray).failures, 0u) << "the configuration's fault, not its protocol's";
  EXPECT_EQ(data.outbox.size(), 1u);
}

// Each of c1 to c3 is unusable for a different reason: an unknown transport, a stored invalid
// reason and an authentication rejection still in force. Only c4 may reach the helper.
TEST(ConnectLocation, UnusableConfigurationsAreNeverStarted) {
  ConnectBed s;
  auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& key) {
    store_configs(data, key, 4);
    for (ConfigRecord& r : data.records) r.server_priority = 9;
    data.records[0] = managed_record(key, "c1", "loc-1", Protocol::kXray, {{"transport", "NOPE"}, {"config", {}}});
    // The line above replaced the whole record, and with it the priority set in the loop, so it is
    // set again.
    data.records[0].server_priority = 9;
    data.records[1].invalid_reason = "CONFIG_INVALID";
    // One millisecond ahead of the test clock is the shortest rejection that still holds.
    data.auth_rejected_until["c3"] = s.bed.clock().now_ms() + 1;
    data.records[3].server_priority = 0;
  });

  connect(s, *engine);

  EXPECT_EQ(started_hosts(s), std::vector<std::string>{"203.0.113.4"});
  EXPECT_EQ(view_of(*engine).config_id, "c4");
}

TEST(ConnectLocation, ThirdStoppedWalkAtOneLocationAsksTheUser) {
  ConnectBed s;
  // Refuses every start, not just the next one, as all three walks have to fail.
  s.bed.helper().refuse_starts(std::pair{HelperErrorCode::kTunnelFailed, "no luck"});
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_configs(data, key, 1);
    data.selection = store::Selection::location("loc-1");
  });

  std::vector<FailureStreak> streaks;
  for (int walk = 0; walk < 3; ++walk) {
    connect(s, *engine);
    // Read after each walk, because the third one clears the streak that the second left.
    streaks.push_back(saved_store(*engine).failure_streak);
    s.bed.clock().advance_ms(61'000);  // past the failed configuration's cool-down
  }

  const std::string key = "location-v1:country:DE";
  // The first two walks store counts 1 and 2. The third reaches 3, which sets the prompt and
  // stores an empty streak, so counting begins again.
  EXPECT_EQ(streaks, (std::vector<FailureStreak>{{key, 1}, {key, 2}, {}}));
  EXPECT_EQ(engine->with_prompt([](const auto& p) { return p; }), (ConnectPrompt{"REPEATED_FAILURES", key, "Berlin"}));
  EXPECT_EQ(view_of(*engine).error_code, "TUNNEL_FAILED");
  // One start per walk: after c1 fails, the sync brings nothing new and the next pass stops the
  // walk.
  EXPECT_EQ(started_hosts(s).size(), 3u);
}

TEST(ConnectLocation, SwitchedOffLocationPromptsUnlessAccessIsDenied) {
  for (const bool denied : {false, true}) {
    SCOPED_TRACE(denied ? "access denied" : "access granted");
    ConnectBed s;
    auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& key) {
      store_configs(data, key, 2);
      // With every record of loc-1 revoked, the location counts as switched off in both rounds of
      // the loop; only the access flag differs.
      for (ConfigRecord& r : data.records) r.status = RecordStatus::kRevoked;
      data.managed_access_denied = denied;
      data.selection = store::Selection::location("loc-1");
    });

    connect(s, *engine);

    const ConnectionView view = view_of(*engine);
    const auto prompt = engine->with_prompt([](const auto& p) { return p; });
    // Denied access makes the switched-off check step aside without a prompt, and the walk's first
    // pass then reports the subscription.
    if (denied) {
      EXPECT_EQ(view.error_code, "NO_ACTIVE_SUBSCRIPTION");
      EXPECT_EQ(view.error, "subscription is not active");
      EXPECT_FALSE(prompt);
    } else {
      EXPECT_EQ(view.error_code, "LOCATION_DISABLED");
      EXPECT_EQ(view.error, "location is switched off");
      EXPECT_EQ(prompt, (ConnectPrompt{"SERVER_DISABLED", "location-v1:country:DE", "Berlin"}));
    }
    // Both cases end before a candidate is picked, so neither a start nor a sync takes place.
    EXPECT_TRUE(start_requests(s.bed.helper()).empty());
    EXPECT_FALSE(sync_ran(*engine));
  }
}

TEST(ConnectLocation, DeniedAccessEndsTheWalkWithoutStreakOrSync) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    // The configuration is there to show that the access flag alone ends the walk, before any
    // candidate is looked at.
    store_configs(data, key, 1);
    data.managed_access_denied = true;
  });

  connect(s, *engine);

  EXPECT_EQ(view_of(*engine).error_code, "NO_ACTIVE_SUBSCRIPTION");
  EXPECT_TRUE(start_requests(s.bed.helper()).empty());
  EXPECT_FALSE(sync_ran(*engine));
}

TEST(ConnectLocation, NothingStoredAndServiceUnreachable) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(user_record(key, "u1"));  // auto never uses the user's own
  });

  connect(s, *engine);

  const ConnectionView view = view_of(*engine);
  // No attempt was made and no managed candidate exists when the sync fails, which gives this code
  // instead of NO_CONFIG.
  EXPECT_EQ(view.error_code, "API_UNAVAILABLE");
  EXPECT_EQ(view.error, "no saved configurations and the Zorv API is unreachable");
  EXPECT_TRUE(sync_ran(*engine));
}

TEST(ConnectLocation, EverythingCoolingDownSyncsOnceThenFails) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) { store_configs(data, key, 1); });
  // Statistics are kept per network profile, so the cool-down has to go under the id the engine
  // will use.
  const std::string profile = profile_id(*engine);
  engine->with_store([&](store::StoreState& state) {
    state.data.stats[profile].configs["c1"].cooldown_until = s.bed.clock().now_ms() + 30'000;
  });

  connect(s, *engine);

  // A managed candidate exists, though it is cooling down, so the failed sync leads to another
  // pass. That pass finds the one sync already used and stops with no earlier failure to report.
  EXPECT_EQ(view_of(*engine).error_code, "NO_CONFIG");
  EXPECT_EQ(view_of(*engine).error, "no usable configuration");
  EXPECT_TRUE(sync_ran(*engine));
  EXPECT_TRUE(start_requests(s.bed.helper()).empty());
}

TEST(ConnectLocation, FailureLateInTheWalkStopsIt) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) { store_configs(data, key, 2); });
  s.bed.helper().script([&](std::string_view line) {
    if (json::parse(line).at("cmd") != "start")
      return zorv::testing::HelperReply::of(helper_protocol::build_ok_reply({}));
    // The walk's budget is 120000 ms and the check is strictly greater, so 120001 is the smallest
    // overrun that stops it.
    s.bed.clock().set_ms(s.bed.clock().now_ms() + 120'001);
    return zorv::testing::HelperReply::of(helper_protocol::build_error_reply(HelperErrorCode::kTunnelFailed, "slow"));
  });

  connect(s, *engine);

  EXPECT_EQ(view_of(*engine).error, "slow");
  // There is only one start although c2 is still untried.
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "start", "status"}));
}

TEST(ConnectLocation, ADisconnectDuringTheLastAttemptLeavesNoStreakOrPrompt) {
  ConnectBed s;
  const std::string key = "location-v1:country:DE";
  auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& store_key) {
    store_configs(data, store_key, 2);
    data.selection = store::Selection::location("loc-1");
    data.failure_streak = FailureStreak{key, 2};  // this walk would be the third in a row
  });
  // The start fails after the walk's budget, and only once the user's disconnect waits for the lock.
  std::promise<void> start_arrived;
  std::promise<void> disconnect_waits;
  s.bed.helper().script([&](std::string_view line) {
    const std::string command = json::parse(line).at("cmd");
    if (command != "start") return zorv::testing::HelperReply::of(helper_protocol::build_ok_reply({}));
    // A promise can be set only once, so a second start would throw here.
    start_arrived.set_value();
    // Holds back the helper's reply, and with it the walk, until the disconnect is queued.
    disconnect_waits.get_future().wait();
    // Over the budget, the failure goes straight to stop_walk, whose check for a newer generation
    // is what this test is about.
    s.bed.clock().set_ms(s.bed.clock().now_ms() + 120'001);
    return zorv::testing::HelperReply::of(helper_protocol::build_error_reply(HelperErrorCode::kTunnelFailed, "slow"));
  });

  // Connect and disconnect each need their own thread: the first blocks inside the helper's reply,
  // the second on the connect lock.
  auto connecting = std::async(std::launch::async, [&] { connect(s, *engine); });
  start_arrived.get_future().wait();
  auto disconnecting = std::async(std::launch::async, [&] { s.bed.run(disconnect_tunnel(*engine)); });
  // One waiter means the disconnect is queued behind the walk. Letting the start fail any earlier
  // could end the walk before the disconnect had come in.
  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return engine->connect_lock().waiter_count() == 1; }, std::chrono::seconds{10}));
  disconnect_waits.set_value();
  // Both must have finished before the view and the store are read; get also rethrows whatever the
  // thread threw.
  connecting.get();
  disconnecting.get();

  EXPECT_EQ(view_of(*engine), ConnectionView{}) << "the disconnect's idle view, not the walk's failure";
  EXPECT_FALSE(engine->with_prompt([](const auto& p) { return p; }));
  // Still 2: had the walk counted its failure, the streak would have reached 3, been cleared and
  // raised the prompt.
  EXPECT_EQ(held_store(*engine).failure_streak, (FailureStreak{key, 2}));
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "start", "stop"}));
}

// A busy tunnel is a fatal outcome, so the walk returns without going through stop_walk. The two
// other configurations stay untried, and no streak is counted even though a location is selected.
TEST(ConnectLocation, BusyDaemonEndsTheWalkAtOnce) {
  ConnectBed s;
  s.bed.helper().refuse_starts(std::pair{HelperErrorCode::kTunnelBusy, "another user's tunnel is running"});
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_configs(data, key, 3);
    data.selection = store::Selection::location("loc-1");
  });

  connect(s, *engine);

  EXPECT_EQ(view_of(*engine).error_code, "TUNNEL_BUSY");
  EXPECT_EQ(started_hosts(s).size(), 1u);
  EXPECT_EQ(held_store(*engine).failure_streak, FailureStreak{});
  EXPECT_FALSE(engine->with_prompt([](const auto& p) { return p; }));
}

TEST(ConnectLocation, MobileNetworkTriesTheListedNodesHysteria2First) {
  ConnectBed s;
  // The wwan0 link makes the network cellular, which the hysteria2 substitute requires, along with
  // a walk that has no location selected.
  s.set_link("up", "wwan0");
  s.bed.helper().refuse_next_start(HelperErrorCode::kTunnelFailed, "hysteria2 blocked");
  auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& key) {
    ConfigRecord xray = managed_record(key, "x", "loc-1", Protocol::kXray, xray_payload("198.51.100.1"));
    // The node name ties this record to the hysteria2_first list below; without the match its
    // hysteria2 neighbour would not be put in its place.
    xray.node_name = "ru-msk-1";
    xray.server_priority = 9;
    data.records.push_back(xray);
    data.records.push_back(managed_record(key, "h", "loc-1", Protocol::kHysteria2, xray_payload("198.51.100.2")));
    data.hysteria2_first = {"ru-msk-1"};
    data.hysteria2_first_at = s.bed.clock().now_ms() - 299'999;
    data.hysteria2_first_network = "CELLULAR";
  });

  connect(s, *engine);

  // The first pass picks x but starts h in its place. The failure is recorded against h, the id
  // actually started, so x is still free for the second pass.
  EXPECT_EQ(started_hosts(s), (std::vector<std::string>{"198.51.100.2", "198.51.100.1"}))
      << "the failed hysteria2 configuration gives way to the chosen one";
  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  EXPECT_EQ(view_of(*engine).config_id, "x");
}

}  // namespace
}  // namespace zorv::engine
