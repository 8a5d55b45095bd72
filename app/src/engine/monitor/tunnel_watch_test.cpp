/*
 * Checks what follows when a tick finds the tunnel dead: who wins when a connect competes for the
 * lock, and which selections are reconnected. The race is made repeatable by holding the connect
 * lock in the test and counting its waiters before letting go. A reconnect is recognised by its
 * task going to sleep on the bed's clock.
 */
#include "engine/monitor/tunnel_watch.hpp"

#include <gtest/gtest.h>

#include <future>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/connect_test_support.hpp"
#include "engine/monitor/auto_reconnect.hpp"
#include "engine/monitor/monitor_test_support.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// The user's own configuration u1, and a list entry of list:1 (the service's own list or not).
void store_own_and_list_configs(store::StoreData& data, const store::VaultKey& key, bool service_list) {
  // The two records are made alike; server_list_id is what ties the second to list:1.
  data.records.push_back(user_record(key, "u1"));
  ConfigRecord entry = user_record(key, "list:1:a");
  entry.server_list_id = "list:1";
  data.records.push_back(std::move(entry));
  data.server_lists.push_back(server_list("list:1", service_list));
}

// Empty text when the daemon reports no session.
std::string running_session(zorv::testing::FakeHelper& helper) { return helper.status().session.value_or(""); }

TEST(DeadTunnel, AConnectThatWonTheLockKeepsItsNewTunnel) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_own_and_list_configs(data, key, false);
    data.selection = store::Selection::imported("u1");
  });
  s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false));
  ASSERT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  // The view goes on saying connected after this, since it takes a tick to notice the death.
  s.bed.helper().kill_tunnel();

  // The user's connect waits for the lock first; the monitor's tick reads "connected" and the dead
  // status before that connect has begun, then waits behind it.
  std::optional<AsyncMutex::Guard> held = engine->connect_lock().try_lock();
  ASSERT_TRUE(held);
  auto connecting =
      std::async(std::launch::async, [&] { s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false)); });
  // One waiter proves that the connect is in the queue before the tick starts. Without this wait
  // the tick could come first and rightly fail the view.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return engine->connect_lock().waiter_count() == 1; }, 10s));
  auto ticking = std::async(std::launch::async, [&] { tick(s.bed, *engine, 3); });
  // Two waiters mean that the tick has read the connected view, the dead status and the connect
  // generation, and now stands at the lock in handle_dead_tunnel.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return engine->connect_lock().waiter_count() == 2; }, 10s));
  held.reset();
  // Both threads must finish before the state is read; get also passes on an exception thrown in
  // either.
  connecting.get();
  ticking.get();

  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.status, ConnectionStatus::kConnected);
  EXPECT_EQ(view.config_id, "u1");
  const store::StoreData data = held_store(*engine);
  ASSERT_TRUE(data.active_session);
  EXPECT_EQ(data.active_session->attempt_id, running_session(s.bed.helper())) << "the new session still runs";
  // The replaced session may have left a result of its own, and an empty outbox passes too. What
  // is ruled out is a session ended as a dead tunnel by the tick that came second.
  for (const nlohmann::json& result : data.outbox) EXPECT_NE(result.at("disconnectReason"), "TUNNEL_DIED");
  EXPECT_FALSE(s.bed.clock().wait_for_sleepers(1, 300ms)) << "no reconnect task replaces the new tunnel";
}

TEST(DeadTunnel, ReconnectsEverySelectionButTheUsersOwnConfiguration) {
  struct Case {
    std::string_view name;
    store::Selection selection;
    bool service_list;
    bool reconnects;
  };
  // Being an imported selection does not settle the matter: list:1:a reconnects whichever kind of
  // list it is in, while u1 and an id without a record do not.
  const Case cases[] = {
      {"a location", store::Selection::location("loc-1"), true, true},
      {"an entry of the service's list, as an optimal connect leaves it", store::Selection::imported("list:1:a"), true,
       true},
      {"an entry of another server list", store::Selection::imported("list:1:a"), false, true},
      {"the user's own configuration", store::Selection::imported("u1"), false, false},
      {"a configuration no longer stored", store::Selection::imported("gone"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EngineTestBed bed;
    auto engine = bed.make_engine();
    engine->with_store([&](store::StoreState& state) {
      store_own_and_list_configs(state.data, engine->vault_key(), c.service_list);
      state.data.selection = c.selection;
      // Asks the rule directly; the tick below then shows that the monitor follows it.
      EXPECT_EQ(reconnects_selection(state.data), c.reconnects);
    });
    start_fake_tunnel(bed, *engine);
    // The view names list:1:a in all cases, so the differing outcomes come from the stored
    // selection. Arming has no effect here, as a dead tunnel gets no traffic check.
    show_connected(*engine, "list:1:a", bed.clock().now_ms(), c.service_list);
    bed.helper().kill_tunnel();

    tick(bed, *engine, 3);

    EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kFailed);
    // The limit is long where a sleeper must appear and short where none may, because the second
    // kind has to be waited out in full.
    EXPECT_EQ(bed.clock().wait_for_sleepers(1, c.reconnects ? 20'000ms : 300ms), c.reconnects)
        << "the reconnect task waits its first 2 s";
  }
}

}  // namespace
}  // namespace zorv::engine
