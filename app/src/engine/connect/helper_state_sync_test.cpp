/*
 * Checks when sync_helper_state takes over a tunnel the daemon already runs. Tests seed a stored
 * session, start a tunnel on the fake daemon directly, past the connect path, then run the sync
 * and read the view. Adoption needs a running daemon, a session equal to the stored attempt id and
 * an unchanged connect generation; otherwise the view keeps its defaults. The traffic check has to
 * be reset before the view says connected.
 */
#include "engine/connect/helper_state_sync.hpp"

#include <gtest/gtest.h>

#include <future>

#include "engine/connect/connect_test_support.hpp"
#include "engine/engine.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperState;
using nlohmann::json;
using namespace testing;

// Stored with the session and expected in the view, so a match means the time was taken from the
// store and not from the moment of adoption.
constexpr std::int64_t kConnectedAt = 1'699'999'000'000;

// The default attempt id is what decides adoption: the sync compares it, not session_id, with the
// session the daemon reports.
store::ActiveSession session_of(std::string config_id, std::string attempt_id = "attempt-1") {
  return store::ActiveSession{.session_id = "s-1",
                              .attempt_id = std::move(attempt_id),
                              .config_id = std::move(config_id),
                              .connected_at = kConnectedAt};
}

// The fake daemon runs the tunnel of `session`.
void run_tunnel(Engine& engine, std::string session) {
  // A failure here leaves only this function, and the calling test goes on. The request also
  // counts as the first line in the daemon's log.
  ASSERT_TRUE(
      engine.helper_client()
          .send_helper_request(helper_protocol::HelperRequest::start_with(xray_payload(), std::move(session), {}))
          .ok());
}

TEST(HelperStateSync, WithoutADaemonOrATunnelNothingIsAdopted) {
  for (const bool daemon : {false, true}) {
    SCOPED_TRACE(daemon ? "idle daemon" : "no daemon");
    ConnectBed s{daemon};
    // A version of the test's own choosing, so the check below shows that it was read from the
    // status reply.
    if (daemon) s.bed.helper().set_protocol_version(1);
    auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
      data.records.push_back(managed_record(key, "c1", "loc-1"));
      data.active_session = session_of("c1");
    });

    s.bed.run(sync_helper_state(*engine));

    // An idle daemon still counts as available and its version is noted, even though there is
    // nothing to adopt.
    EXPECT_EQ(engine->helper_available(), daemon);
    EXPECT_EQ(engine->helper_protocol_version(), daemon ? std::optional<std::uint32_t>(1) : std::nullopt);
    EXPECT_EQ(view_of(*engine), ConnectionView{});
  }
}

TEST(HelperStateSync, RunningStoredSessionIsShownConnected) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    data.active_session = session_of("c1");
  });
  // Leftovers of an earlier connection, there to be wiped by the adoption.
  engine->with_traffic_check([](TrafficCheck& c) { c = TrafficCheck{.switch_times = {5}, .failed_rounds = 2}; });
  run_tunnel(*engine, "attempt-1");

  s.bed.run(sync_helper_state(*engine));

  // The location id is the key of the location list entry holding this configuration, not the
  // record's own "loc-1".
  EXPECT_EQ(view_of(*engine), (ConnectionView{.status = ConnectionStatus::kConnected,
                                              .config_id = "c1",
                                              .location_id = "location-v1:country:DE",
                                              .name = "Berlin",
                                              .protocol = Protocol::kXray,
                                              .connected_at = kConnectedAt,
                                              .country_code = "DE"}));
  // The switch history is cleared too, and the check stays unarmed because this record belongs to
  // no flagged server list.
  EXPECT_EQ(engine->with_traffic_check([](const TrafficCheck& c) { return c; }), TrafficCheck{});
  EXPECT_EQ(held_store(*engine).active_session, session_of("c1"));
}

TEST(HelperStateSync, TheTrafficCheckIsResetBeforeTheViewSaysConnected) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_service_list_config(data, key, "l1");
    data.active_session = session_of("l1");
  });
  run_tunnel(*engine, "attempt-1");
  const auto is_connected = [&] { return view_of(*engine).status == ConnectionStatus::kConnected; };

  // While the test holds the traffic check, a monitor tick could see what the adoption has shown:
  // it must not see the tunnel connected beside an earlier connection's check.
  std::future<void> syncing;
  engine->with_traffic_check([&](TrafficCheck& check) {
    check = TrafficCheck{.last_bytes = 7, .failed_rounds = 1};
    // The future is declared outside this callback on purpose. The destructor of a future from
    // std::async waits for its task, and the task waits for the traffic check held here, so a
    // local one would deadlock.
    syncing = std::async(std::launch::async, [&] { s.bed.run(sync_helper_state(*engine)); });
    // Two lines are the start from run_tunnel and the status request of the sync, so the adoption
    // is under way from here on.
    ASSERT_TRUE(zorv::testing::wait_until([&] { return s.bed.helper().request_lines().size() == 2; },
                                          std::chrono::seconds{10}));
    // This wait is meant to time out. If the view were written before the check was reset, it
    // would show connected within these 300 ms.
    EXPECT_FALSE(zorv::testing::wait_until(is_connected, std::chrono::milliseconds{300}));
  });
  // Joined only after the callback has released the traffic check, which the sync needs to finish.
  syncing.get();

  EXPECT_TRUE(is_connected());
  EXPECT_EQ(engine->with_traffic_check([](const TrafficCheck& c) { return c; }), TrafficCheck{.armed = true});
}

TEST(HelperStateSync, AnotherSessionStaysRunningAndUnshown) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    data.active_session = session_of("c1", "attempt-1");
  });
  // The store expects "attempt-1", so this tunnel is not recognised.
  run_tunnel(*engine, "attempt-2");

  s.bed.run(sync_helper_state(*engine));

  EXPECT_EQ(view_of(*engine), ConnectionView{});
  EXPECT_EQ(s.bed.helper().status().state, HelperState::kRunning);
  // No stop follows the status request: the sync leaves an unknown tunnel alone.
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"start", "status"}));
}

TEST(HelperStateSync, DeletedConfigurationIsAdoptedBare) {
  ConnectBed s;
  auto engine =
      s.engine_with([](store::StoreData& data, const store::VaultKey&) { data.active_session = session_of("gone"); });
  run_tunnel(*engine, "attempt-1");

  s.bed.run(sync_helper_state(*engine));

  // Id and time come from the stored session. Name, protocol, country and location would come from
  // the record, so they stay unset.
  EXPECT_EQ(
      view_of(*engine),
      (ConnectionView{.status = ConnectionStatus::kConnected, .config_id = "gone", .connected_at = kConnectedAt}));
}

TEST(HelperStateSync, ServiceListConfigurationArmsTheTrafficCheck) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_service_list_config(data, key, "l1");
    data.active_session = session_of("l1");
  });
  run_tunnel(*engine, "attempt-1");

  s.bed.run(sync_helper_state(*engine));

  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  // Armed because the record's server list has a flagged entry in the store, looked up again at
  // adoption since the session does not carry it.
  EXPECT_TRUE(engine->with_traffic_check([](const TrafficCheck& c) { return c.armed; }));
}

TEST(HelperStateSync, ConnectOrDisconnectMeanwhileWins) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    data.active_session = session_of("c1");
  });
  // Running state and matching session pass the earlier checks, which leaves the generation as the
  // one thing that can prevent the adoption.
  helper_protocol::HelperStatus running;
  running.state = HelperState::kRunning;
  running.session = "attempt-1";
  // The user disconnects while the daemon answers.
  s.bed.helper().script([&](std::string_view) {
    // Raised after the sync has noted the generation and before it gets the reply. The view is
    // still idle, so its status alone would have allowed the adoption.
    engine->raise_connect_generation();
    return zorv::testing::HelperReply::of(helper_protocol::build_ok_reply(running));
  });

  s.bed.run(sync_helper_state(*engine));

  EXPECT_EQ(view_of(*engine), ConnectionView{});
}

}  // namespace
}  // namespace zorv::engine
