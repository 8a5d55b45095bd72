#include "engine/monitor/auto_reconnect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/monitor/test_support.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

// In the bed's temp root there is no default route: every connect fails at once with NO_INTERNET,
// which leaves the view failed, as after a tunnel death.
struct ReconnectBed {
  testing::EngineTestBed bed;
  std::shared_ptr<Engine> engine = bed.make_engine();
  const std::int64_t t0 = bed.clock().now_ms();

  std::vector<std::int64_t> connects() {
    return engine->with_reconnect_times([](const std::vector<std::int64_t>& times) { return times; });
  }

  // Waits until the task sleeps again after `count` connects, or has ended.
  void settle(std::size_t count) {
    for (int i = 0; i < 2000 && connects().size() < count; ++i) std::this_thread::sleep_for(1ms);
    (void)bed.clock().wait_for_sleepers(1, 300ms);
  }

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
  r.bed.clock().advance_ms(1'999);
  EXPECT_TRUE(r.connects().empty());
  r.bed.clock().advance_ms(1);
  r.settle(1);
  r.bed.clock().advance_ms(4'999);
  r.settle(1);
  EXPECT_EQ(r.connects().size(), 1u);
  r.bed.clock().advance_ms(1);
  r.settle(2);
  r.bed.clock().advance_ms(15'000);
  r.settle(3);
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
         r.engine->with_reconnect_times([&](auto& times) { times = {r.t0 - 290'000, r.t0 - 100'000, r.t0 - 1}; });
       }},
      {"a disconnect raised the generation", [](ReconnectBed& r) { r.engine->raise_reconnect_generation(); }},
      {"the user connected meanwhile",
       [](ReconnectBed& r) {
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
    const std::size_t before = r.connects().size();
    r.bed.clock().advance_ms(2'000);
    EXPECT_FALSE(r.bed.clock().wait_for_sleepers(1, 300ms)) << "the task ended";
    EXPECT_EQ(r.connects().size(), before);
  }
}

TEST(ReconnectWindow, CountsAutomaticConnectsNotDeaths) {
  constexpr std::int64_t kNow = 1'000'000;
  std::vector<std::int64_t> times = {kNow - 300'000, kNow - 299'999, kNow - 1};
  EXPECT_TRUE(take_reconnect_slot(times, kNow)) << "the oldest left the window";
  EXPECT_EQ(times, (std::vector<std::int64_t>{kNow - 299'999, kNow - 1, kNow}));
  EXPECT_FALSE(take_reconnect_slot(times, kNow));
  EXPECT_EQ(times.size(), 3u);
}

}  // namespace
}  // namespace zorv::engine
