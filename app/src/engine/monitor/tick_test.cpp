/*
 * Runs whole monitor ticks against a fake daemon and fake services, then reads what they left in
 * the view, the store and the request counts. A test sets up the daemon's answer and the view
 * first, because a tick acts on both. Time comes from the bed's clock and moves only when a test
 * sets it, while the tick number picks the periodic duties that run along.
 */
#include "engine/monitor/loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/monitor/monitor_test_support.hpp"
#include "engine/service_test_support.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using zorv::testing::HelperReply;

// Built from a fresh view, so nothing of the connected one, such as its config_id or connected_at,
// is carried into the expected value.
ConnectionView failed_view(std::string code, std::string message) {
  ConnectionView view;
  view.status = ConnectionStatus::kFailed;
  view.error_code = std::move(code);
  view.error = std::move(message);
  return view;
}

TEST(MonitorTick, DeadTunnelFailsTheViewWithTheDaemonsCodeAndText) {
  // Inside zorv::engine the name testing means zorv::engine::testing. It hides both GoogleTest's
  // namespace and zorv::testing, so names from the latter need their full path.
  testing::EngineTestBed bed;
  store::StoreData data;
  data.selection = imported_selection();
  auto engine = bed.make_engine(data);
  start_fake_tunnel(bed, *engine);
  show_connected(*engine, "list:1:a", bed.clock().now_ms(), true);
  // The tunnel has to run before it can be killed, and the view has to say connected before the
  // tick, since handle_dead_tunnel leaves any other status alone.
  bed.helper().kill_tunnel("sing-box exited with status 1");

  tick(bed, *engine, 3);
  EXPECT_EQ(engine->with_view([](const ConnectionView& v) { return v; }),
            failed_view("TUNNEL_DIED", "sing-box exited with status 1"));
  // A reconnect task would show up as a sleeper on the bed's clock. This test stores no record for
  // list:1:a; with a record that belongs to a server list, the same selection does reconnect.
  EXPECT_FALSE(bed.clock().wait_for_sleepers(1, 300ms)) << "an imported selection gets no reconnect";
}

TEST(MonitorTick, FailedStatusWithoutCodeOrText) {
  struct Case {
    const char* name;
    std::optional<std::string> code;
    std::optional<std::string> text;
    ConnectionView want;
  };
  // Code and text fall back separately: a missing code becomes TUNNEL_DIED and a missing text
  // becomes "tunnel stopped", while the one that is present is kept.
  const Case cases[] = {
      {"text without code", std::nullopt, "exited", failed_view("TUNNEL_DIED", "exited")},
      {"neither", std::nullopt, std::nullopt, failed_view("TUNNEL_DIED", "tunnel stopped")},
      {"code without text", "DNS_FAILED", std::nullopt, failed_view("DNS_FAILED", "tunnel stopped")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EngineTestBed bed;
    store::StoreData data;
    data.selection = imported_selection();
    auto engine = bed.make_engine(data);
    helper_protocol::HelperStatus status;
    status.state = helper_protocol::HelperState::kFailed;
    status.error_code = c.code;
    status.error = c.text;
    // The script answers any request with the failed status, so no tunnel has to be started first.
    bed.helper().script(
        [status](std::string_view) { return HelperReply::of(helper_protocol::build_ok_reply(status)); });
    show_connected(*engine, "list:1:a", bed.clock().now_ms(), true);
    tick(bed, *engine, 3);
    EXPECT_EQ(engine->with_view([](const ConnectionView& v) { return v; }), c.want);
  }
}

TEST(MonitorTick, UnreachableDaemonLeavesTheConnectionAlone) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  show_connected(*engine, "list:1:a", bed.clock().now_ms(), true);
  bed.helper().script([](std::string_view) { return HelperReply{}; });  // closes without a reply
  tick(bed, *engine, 3);
  // No answer is not the same as a dead tunnel: the helper counts as unavailable, but the view is
  // not failed on a guess.
  EXPECT_FALSE(engine->helper_available());
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kConnected);
}

TEST(MonitorTick, RunningTunnelCountersAndTheSaveEveryTenTicks) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  start_fake_tunnel(bed, *engine);
  bed.helper().set_traffic(1'000, 2'000);
  // Left unarmed so that begin_traffic_check answers kNotDue and the tick sends no probes.
  show_connected(*engine, "list:1:a", bed.clock().now_ms(), false);
  // Changes only the store in memory. The date is a marker: it turns up in the saved text once a
  // save has run.
  engine->with_store([](store::StoreState& state) { state.data.subscription.ends_at = "2031-01-01T00:00:00Z"; });

  // Tick 9 is no multiple of 10, so nothing is saved, yet the counters reach the view because they
  // are copied on every tick with a running tunnel.
  tick(bed, *engine, 9);
  EXPECT_EQ(saved_store_text(*engine).find("2031-01-01"), std::string::npos);
  const ConnectionView view = engine->with_view([](const ConnectionView& v) { return v; });
  EXPECT_EQ(view.rx_bytes, 1'000u);
  EXPECT_EQ(view.tx_bytes, 2'000u);
  EXPECT_EQ(engine->helper_protocol_version(), helper_protocol::kProtocolVersion);

  tick(bed, *engine, 10);
  EXPECT_NE(saved_store_text(*engine).find("2031-01-01"), std::string::npos);
}

TEST(MonitorTick, CatalogueSyncOnTickOneOnlyWhenStale) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> synced_ago_ms;
    std::uint64_t tick;
    bool syncs;
  };
  // The age limit lies between the second and third rows: 1800000 ms is still fresh and 1800001 ms
  // is stale. Tick 600 syncs however fresh the catalogue is, and tick 599 shows that staleness
  // alone starts nothing after tick 1.
  const Case cases[] = {
      {"tick 1, never synced", std::nullopt, 1, true},        {"tick 1, synced 1800001 ms ago", 1'800'001, 1, true},
      {"tick 1, synced 1800000 ms ago", 1'800'000, 1, false}, {"tick 600, synced just now", 0, 600, true},
      {"tick 599, never synced", std::nullopt, 599, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed services;
    // A request to this path is taken as the sign that a sync began, so an error reply is enough
    // for the test.
    services.service.on("POST", "/auth/device", zorv::testing::FakeReply::with(500));
    store::StoreData data;
    if (c.synced_ago_ms) data.catalog_synced_at = services.bed.clock().now_ms() - *c.synced_ago_ms;
    auto engine = services.bed.make_engine(data);
    tick(services.bed, *engine, c.tick);
    EXPECT_EQ(services.requests_to("/auth/device").size(), c.syncs ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zorv::engine

namespace zorv::engine {
namespace {

// Both monitor probes fail and the counter stands at 0: failed rounds at 45 s and 70 s after the
// connect, then the switch (which stops the dead tunnel first).
TEST(MonitorTrafficCheck, TwoFailedRoundsSwitch) {
  // Neither probe can pass below: generate_204 answers 200 and the trace answers 500. Nothing sets
  // traffic on the fake tunnel, so the counter does not move either.
  testing::EngineTestBed bed;
  bed.service("www.gstatic.com").on("GET", "/generate_204", zorv::testing::FakeReply::with(200));
  bed.service("www.cloudflare.com").on("GET", "/cdn-cgi/trace", zorv::testing::FakeReply::with(500));
  auto engine = bed.make_engine();
  start_fake_tunnel(bed, *engine);
  const std::int64_t t0 = bed.clock().now_ms();
  show_connected(*engine, "list:1:dead", t0, true);
  const auto failed_rounds = [&] {
    return engine->with_traffic_check([](TrafficCheck& c) { return c.failed_rounds; });
  };

  // One millisecond short of the 45 s rule. The step returns before it records anything, so the
  // next tick still makes the first check.
  bed.clock().set_ms(t0 + 44'999);
  tick(bed, *engine, 3);
  EXPECT_EQ(bed.service("www.gstatic.com").request_count(), 0u) << "not before 45 s";
  bed.clock().set_ms(t0 + 45'000);
  tick(bed, *engine, 4);
  EXPECT_EQ(failed_rounds(), 1u);
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kConnected);
  bed.clock().set_ms(t0 + 69'999);
  tick(bed, *engine, 5);
  EXPECT_EQ(failed_rounds(), 1u) << "25 s between checks";
  // 70000 - 45000 = 25000 ms, so the gap is just met. This second failure brings the rounds to 2,
  // the gate admits the switch and sets them back to 0 within the same tick.
  bed.clock().set_ms(t0 + 70'000);
  tick(bed, *engine, 6);
  EXPECT_EQ(failed_rounds(), 0u) << "the admitted switch resets the rounds";
  // One request for each round, at 45000 and at 70000; the two early ticks sent none.
  EXPECT_EQ(bed.service("www.cloudflare.com").request_count(), 2u);

  // The switch finds no list behind the configuration: the tunnel is stopped and the view fails.
  (void)zorv::testing::wait_until([&] { return engine->read_connection_status() != ConnectionStatus::kConnecting; },
                                  5s);
  // The switch runs in a spawned task, so the tick can return while the view still says
  // connecting. The wait above lets that task settle the view before it is read.
  const ConnectionView view = engine->with_view([](const ConnectionView& v) { return v; });
  EXPECT_EQ(view.error_code, "NO_TRAFFIC");
  EXPECT_EQ(view.error, "the server does not pass traffic");
  EXPECT_EQ(bed.helper().status().state, helper_protocol::HelperState::kIdle) << "stopped";
}

}  // namespace
}  // namespace zorv::engine
