/*
 * Tests the reconnect schedule, the reasons to give up, the switch away from a server without
 * traffic, and the connect window. Time is a test clock moved by hand, so a test waits until the
 * task sleeps before it advances; otherwise the delay would start from a later time than expected.
 * ReconnectBed makes connects fail at once, while ConnectBed lets them pass or fail through probe
 * answers. That a task has ended is shown by no sleeper turning up within a short real wait.
 */
#include "engine/monitor/auto_reconnect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/connect_test_support.hpp"
#include "engine/connect/disconnect.hpp"
#include "engine/monitor/monitor_test_support.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// In the bed's temp root there is no default route: every connect fails at once with NO_INTERNET,
// which leaves the view failed, as after a tunnel death.
struct ReconnectBed {
  testing::EngineTestBed bed;
  // Built from bed, so it must be declared after it; members are also destroyed in reverse order,
  // which releases this pointer first.
  std::shared_ptr<Engine> engine = bed.make_engine();
  const std::int64_t t0 = bed.clock().now_ms();

  // Returns a copy of the slot times. A slot is taken just before its connect, so the list shows
  // when each one began.
  std::vector<std::int64_t> connects() {
    return engine->with_reconnect_times([](const std::vector<std::int64_t>& times) { return times; });
  }

  // Waits until the task sleeps again after `count` connects, or has ended.
  void settle(std::size_t count) {
    (void)zorv::testing::wait_until([&] { return connects().size() >= count; }, 2s, 1ms);
    (void)bed.clock().wait_for_sleepers(1, 300ms);
  }

  // Shows a connected view over a fake tunnel, kills the tunnel, then ticks so that the monitor
  // notices. The reconnect task is then in its first sleep.
  void die_while_connected() {
    start_fake_tunnel(bed, *engine);
    show_connected(*engine, "list:1:a", t0, true);
    bed.helper().kill_tunnel();
    tick(bed, *engine, 3);
  }
};

TEST(AutoReconnect, TwoFiveAndFifteenSecondsEachFromThePreviousConnect) {
  ReconnectBed r;
  r.die_while_connected();
  ASSERT_TRUE(r.bed.clock().wait_for_sleepers(1));
  // One millisecond short of the 2 s delay nothing may have happened; the next single millisecond
  // sets off the connect.
  r.bed.clock().advance_ms(1'999);
  EXPECT_TRUE(r.connects().empty());
  r.bed.clock().advance_ms(1);
  r.settle(1);
  // The second delay starts at t0 + 2000, so 4999 ms more ends at t0 + 6999, still one short.
  r.bed.clock().advance_ms(4'999);
  r.settle(1);
  EXPECT_EQ(r.connects().size(), 1u);
  r.bed.clock().advance_ms(1);
  r.settle(2);
  r.bed.clock().advance_ms(15'000);
  r.settle(3);
  // Failing connects take no time on this clock, so the delays simply add up: 2000, then 2000 +
  // 5000 = 7000, then 7000 + 15000 = 22000.
  EXPECT_EQ(r.connects(), (std::vector<std::int64_t>{r.t0 + 2'000, r.t0 + 7'000, r.t0 + 22'000}));
  EXPECT_FALSE(r.bed.clock().wait_for_sleepers(1, 200ms)) << "the task ends after its third connect";
  EXPECT_EQ(r.engine->read_connection_status(), ConnectionStatus::kFailed);
}

TEST(AutoReconnect, EndsWithoutAConnect) {
  struct Case {
    const char* name;
    std::function<void(ReconnectBed&)> during_wait;
  };
  const Case cases[] = {
      {"three automatic connects in the last 300000 ms",
       [](ReconnectBed& r) {
         // At t0 + 2000 the oldest of these is 292000 ms old, still inside the 300000 ms window,
         // so the three fill it and no slot is free.
         r.engine->with_reconnect_times([&](auto& times) { times = {r.t0 - 290'000, r.t0 - 100'000, r.t0 - 1}; });
       }},
      {"a disconnect raised the generation", [](ReconnectBed& r) { r.engine->raise_reconnect_generation(); }},
      {"the user connected meanwhile",
       [](ReconnectBed& r) {
         // Any status other than kFailed ends the task, so connecting is enough here.
         r.engine->with_view([](ConnectionView& view) { view.status = ConnectionStatus::kConnecting; });
       }},
      {"an imported configuration was selected",
       [](ReconnectBed& r) {
         r.engine->with_store([](store::StoreState& state) { state.data.selection = imported_selection(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReconnectBed r;
    r.die_while_connected();
    ASSERT_TRUE(r.bed.clock().wait_for_sleepers(1));
    c.during_wait(r);
    // Counted after the change, because the first case puts three times into the list itself.
    const std::size_t before = r.connects().size();
    r.bed.clock().advance_ms(2'000);
    // A task that went on would now sleep for its second delay of 5 s, so the absence of a sleeper
    // means it returned.
    EXPECT_FALSE(r.bed.clock().wait_for_sleepers(1, 300ms)) << "the task ended";
    EXPECT_EQ(r.connects().size(), before);
  }
}

// Every reconnect here lasts one second of the clock (the pause before its second probe round)
// and fails, until the probes pass again.
TEST(AutoReconnect, EachDelayCountsFromTheEndOfTheConnectAndASuccessEndsIt) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    ConfigRecord entry = user_record(key, "list:1:a");
    // The list id makes this "imported" selection eligible for reconnecting, whatever the record's
    // origin.
    entry.server_list_id = "list:1";
    data.records.push_back(std::move(entry));
    data.server_lists.push_back(server_list("list:1", false));
    data.selection = store::Selection::imported("list:1:a");
  });
  s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false));
  ASSERT_EQ(engine->read_connection_status(), ConnectionStatus::kConnected);
  const auto set_probes = [&s](std::uint16_t status) {
    // The connects run beside the test, so the probe answers are changed under the bed's mutex.
    std::scoped_lock lock{s.probe_mutex};
    s.probe_status["cloudflare_trace"] = status;
    s.probe_status["apple_captive"] = status;
  };
  // Set after the first connect has passed, so the failures begin with the reconnects.
  set_probes(503);
  const auto connects = [&] {
    return engine->with_reconnect_times([](const std::vector<std::int64_t>& times) { return times; });
  };
  // Sleeps `delay_ms`, then runs connect number `n`, which pauses 1 s before its second round.
  const auto next_connect = [&](std::int64_t delay_ms, std::size_t n) {
    ASSERT_TRUE(s.bed.clock().wait_for_sleepers(1));
    // Stops 1 ms early to show that connect n has not begun, then adds the last millisecond.
    s.bed.clock().advance_ms(delay_ms - 1);
    EXPECT_EQ(connects().size(), n - 1);
    s.bed.clock().advance_ms(1);
    ASSERT_TRUE(zorv::testing::wait_until([&] { return connects().size() == n; }, 10s));
  };
  s.bed.helper().kill_tunnel();
  const std::int64_t t0 = s.bed.clock().now_ms();
  tick(s.bed, *engine, 3);

  next_connect(2'000, 1);
  ASSERT_TRUE(s.bed.clock().wait_for_sleepers(1));
  s.bed.clock().advance_ms(1'000);  // the first connect fails at t0 + 3000
  next_connect(5'000, 2);
  ASSERT_TRUE(s.bed.clock().wait_for_sleepers(1));
  s.bed.clock().advance_ms(1'000);  // the second at t0 + 9000
  // The second connect must have failed before the probes pass again; otherwise its second round
  // could see the 200 and succeed.
  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return engine->read_connection_status() == ConnectionStatus::kFailed; }, 10s));
  set_probes(200);
  next_connect(15'000, 3);  // passes in its first round

  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return engine->read_connection_status() == ConnectionStatus::kConnected; }, 10s));
  // The first connect runs from 2000 to 3000, so the second starts at 3000 + 5000 = 8000. That one
  // ends at 9000, and 9000 + 15000 gives 24000.
  EXPECT_EQ(connects(), (std::vector<std::int64_t>{t0 + 2'000, t0 + 8'000, t0 + 24'000}));
  EXPECT_EQ(view_of(*engine).config_id, "list:1:a");
  EXPECT_FALSE(s.bed.clock().wait_for_sleepers(1, 300ms)) << "the task ends with the successful connect";
}

TEST(NoTrafficSwitch, ADisconnectDuringItsStopCancelsTheNewConnect) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    store_service_list_config(data, key, "list:1:dead");
    // A second entry in the same list gives the switch somewhere to go, so the missing start below
    // comes from the cancel and not from a lack of candidates.
    ConfigRecord other = user_record(key, "list:1:other");
    other.server_list_id = "list:1";
    data.records.push_back(std::move(other));
    data.active_session = store::ActiveSession{.session_id = "s", .attempt_id = "a", .config_id = "list:1:dead"};
  });
  engine->with_view([](ConnectionView& view) {
    view.status = ConnectionStatus::kConnecting;  // as the monitor leaves it for the switch
    view.config_id = "list:1:dead";
  });
  // The daemon answers the switch's stop only once the user's disconnect waits for the lock.
  std::promise<void> stop_arrived;
  std::promise<void> disconnect_waits;
  bool first_stop = true;
  s.bed.helper().script([&](std::string_view line) {
    const std::string command = nlohmann::json::parse(line).at("cmd");
    // Just the first stop is held back. The disconnect's own stop must pass straight through, and
    // setting either promise twice would throw.
    if (command == "stop" && std::exchange(first_stop, false)) {
      stop_arrived.set_value();
      disconnect_waits.get_future().wait();
    }
    helper_protocol::HelperStatus status;
    if (command == "start") status.state = helper_protocol::HelperState::kRunning;
    return zorv::testing::HelperReply::of(helper_protocol::build_ok_reply(status));
  });

  // The switch and the disconnect need threads of their own, since the scripted stop blocks until
  // the test lets it go.
  auto switching = std::async(std::launch::async, [&] { s.bed.run(switch_on_no_traffic(engine, "list:1:dead")); });
  stop_arrived.get_future().wait();
  auto disconnecting = std::async(std::launch::async, [&] { s.bed.run(disconnect_tunnel(*engine)); });
  // One waiter means the disconnect is queued behind the switch, which still holds the lock. The
  // stop may be answered only after this.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return engine->connect_lock().waiter_count() == 1; }, 10s));
  disconnect_waits.set_value();
  switching.get();
  disconnecting.get();

  // One stop belongs to the switch and one to the disconnect; a connect to the other entry would
  // add a "start".
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"stop", "stop"})) << "no new tunnel";
  EXPECT_EQ(view_of(*engine), ConnectionView{});
  // The switch returns before it ends the session, so it is the disconnect that cleared it.
  EXPECT_FALSE(held_store(*engine).active_session);
}

TEST(ReconnectWindow, CountsAutomaticConnectsNotDeaths) {
  constexpr std::int64_t kNow = 1'000'000;
  // The first entry is exactly 300000 ms old and falls out, which leaves two and makes room for
  // kNow. The second call finds three and adds nothing.
  std::vector<std::int64_t> times = {kNow - 300'000, kNow - 299'999, kNow - 1};
  EXPECT_TRUE(take_reconnect_slot(times, kNow)) << "the oldest left the window";
  EXPECT_EQ(times, (std::vector<std::int64_t>{kNow - 299'999, kNow - 1, kNow}));
  EXPECT_FALSE(take_reconnect_slot(times, kNow));
  EXPECT_EQ(times.size(), 3u);
}

}  // namespace
}  // namespace zorv::engine
