/*
 * Exercises an Engine built by EngineTestBed: its starting state, the accessors that read or
 * change one piece of state, the generation counters, and coroutines that outlive a call. Each
 * test makes its own bed and sets up what construction depends on, such as the helper socket or
 * stored data, before make_engine. State goes through the with_ callbacks, which hand back
 * whatever the callback returns. The coroutine tests drive the bed's clock by hand: they wait
 * until a sleeper is registered and only then advance the time.
 */
#include "engine/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/testing/engine_test_bed.hpp"
#include "zorv/deployment.hpp"

namespace zorv::engine {
namespace {

using testing::EngineTestBed;

TEST(Engine, FreshEngineIsIdleWithNothingElse) {
  EngineTestBed bed;
  auto engine = bed.make_engine();

  // One call hands over all six pieces together, so they are compared as a single snapshot rather
  // than read one after another.
  engine->with_state_locks([](store::StoreState& store, ConnectionView& view, std::optional<ConnectPrompt>& prompt,
                              SyncState& sync, bool& helper_available, std::optional<std::uint32_t>& version) {
    EXPECT_TRUE(store.data.records.empty());
    EXPECT_EQ(view, ConnectionView{});
    EXPECT_FALSE(prompt.has_value());
    EXPECT_EQ(sync, SyncState{});
    EXPECT_FALSE(helper_available);
    EXPECT_EQ(version, std::nullopt);
  });
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kIdle);
  EXPECT_EQ(engine->with_traffic_check([](const TrafficCheck& t) { return t; }), TrafficCheck{});
  EXPECT_EQ(engine->connect_generation(), 0u);
  EXPECT_EQ(engine->reconnect_generation(), 0u);
  EXPECT_FALSE(engine->connect_lock().is_locked());
  EXPECT_FALSE(engine->catalog_lock().is_locked());
  EXPECT_EQ(engine->node_latency().size(), 0u);
  EXPECT_EQ(engine->device_id(), zorv::testing::kTestDeviceId);
  // The handle can only be live if the shared_ptr that make_engine returned is the one the engine
  // knows itself by.
  EXPECT_FALSE(engine->self_handle().expired());
}

TEST(Engine, HelperIsAvailableWhenItsSocketExistedAtConstruction) {
  EngineTestBed without;
  // The engine here is a temporary, gone at the end of the statement. The second half uses another
  // bed, so its socket cannot affect this answer.
  EXPECT_FALSE(without.make_engine()->helper_available());

  EngineTestBed with;
  with.helper();  // listening on the socket path
  EXPECT_TRUE(with.make_engine()->helper_available());
}

TEST(Engine, BuildsTheApiClientWithTheStoredOrigins) {
  EngineTestBed bed;
  store::StoreData data;
  // The two built-in hosts come first, then the stored origins: the first loses its trailing slash
  // and the plain http one is left out, which makes three entries in a fixed order.
  data.api_origins = {"https://m2.zorv.test/", "http://bad.zorv.test"};
  auto engine = bed.make_engine(data);

  const std::vector<std::string> want = {"https://" + std::string(deployment::kApiHostPrimary),
                                         "https://" + std::string(deployment::kApiHostSecondary),
                                         "https://m2.zorv.test"};
  EXPECT_EQ(engine->api().list_api_origins(), want);
}

TEST(Engine, SetConnectionFailedLeavesOnlyStatusCodeAndMessage) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  // Fills the fields of a live connection, so that any value left behind by the failure breaks the
  // comparison of the whole view below.
  engine->with_view([](ConnectionView& v) {
    v = ConnectionView{ConnectionStatus::kConnected,
                       "cfg",
                       "location-v1:country:DE",
                       "Berlin",
                       Protocol::kTrojan,
                       1'700'000'000'000,
                       std::nullopt,
                       std::nullopt,
                       10,
                       20,
                       "DE"};
  });

  engine->set_connection_failed("NO_TRAFFIC", "no traffic passes");

  ConnectionView want;
  want.status = ConnectionStatus::kFailed;
  want.error_code = "NO_TRAFFIC";
  want.error = "no traffic passes";
  EXPECT_EQ(engine->with_view([](const ConnectionView& v) { return v; }), want);

  // The view has already failed once here: the new message must replace "no traffic passes", not
  // be kept out by it.
  engine->set_connection_failed_owned("HELPER_UNAVAILABLE", std::string("socket gone"));
  EXPECT_EQ(engine->with_view([](const ConnectionView& v) { return v.error; }), "socket gone");
}

TEST(Engine, ClearPromptWithOrWithoutOne) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  // Clearing when there is no prompt must simply leave none.
  engine->clear_prompt();
  EXPECT_FALSE(engine->with_prompt([](const auto& p) { return p.has_value(); }));

  engine->with_prompt([](auto& p) { p = ConnectPrompt{std::string(kPromptServerDisabled), "loc", "Berlin"}; });
  engine->clear_prompt();
  EXPECT_FALSE(engine->with_prompt([](const auto& p) { return p.has_value(); }));
}

TEST(Engine, TimeIsZeroBefore1970) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  bed.clock().set_ms(1'234);
  EXPECT_EQ(engine->current_time_ms(), 1'234);
  // A clock set before the epoch is clamped: -5'000 reads as 0, while 1'234 above passes through
  // unchanged.
  bed.clock().set_ms(-5'000);
  EXPECT_EQ(engine->current_time_ms(), 0);
}

TEST(Engine, BackgroundWorkHoldsTheEngineUntilItEnds) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  auto& clock = bed.clock();
  // No captures: the lambda is gone once spawn_with_self returns, the coroutine's parameter is not.
  engine->spawn_with_self([](std::shared_ptr<Engine> self) -> asio::awaitable<void> {
    co_await self->clock().sleep_for(std::chrono::seconds{3});
  });
  // Advancing before the sleep is registered would leave the coroutine waiting for a time that
  // never comes, so the test waits for it to be asleep first.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  std::weak_ptr<Engine> weak = engine->self_handle();
  // Drops the test's own reference. The weak handle was taken before, and from here only the
  // coroutine's self parameter keeps the engine alive.
  engine.reset();
  EXPECT_FALSE(weak.expired());

  // Exactly the three seconds of the sleep. The coroutine then ends on another thread at its own
  // pace, hence the loop that waits for the handle to expire.
  clock.advance_ms(3'000);
  while (!weak.expired()) std::this_thread::yield();
}

TEST(Engine, SplitRecommendationIsComputedOnceWhileTheQuestionIsOpen) {
  EngineTestBed bed;
  bed.environment().set("TZ", ":Europe/Moscow").set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
  // Takes a path relative to the bed's root and creates the parents first, because ofstream makes
  // no directories.
  auto write = [&](const std::string& path, const std::string& text) {
    const auto real = bed.root() / path;
    std::filesystem::create_directories(real.parent_path());
    std::ofstream{real} << text;
  };
  write("usr/bin/firefox", "");
  write("usr/share/applications/firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
  auto engine = bed.make_engine();

  const auto first = engine->recommend_split_apps();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "Firefox");
  // With the entry gone a new scan would find nothing, so an unchanged answer proves that the
  // first result was kept.
  std::filesystem::remove(bed.root() / "usr/share/applications/firefox.desktop");
  EXPECT_EQ(engine->recommend_split_apps(), first);  // kept, not scanned again
  engine->clear_split_recommendation();
  EXPECT_TRUE(engine->recommend_split_apps().empty());

  // Drops the kept empty result and puts the entry back, so that the empty answer below can come
  // only from the "declined" onboarding.
  engine->clear_split_recommendation();
  write("usr/share/applications/firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
  engine->with_store([](store::StoreState& s) { s.data.app_split.onboarding = "declined"; });
  EXPECT_TRUE(engine->recommend_split_apps().empty());  // answered: no question, no scan
}

TEST(Engine, GenerationsOnlyGrow) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  EXPECT_EQ(engine->raise_connect_generation(), 1u);
  EXPECT_EQ(engine->raise_connect_generation(), 2u);
  // The reconnect counter starts from its own zero: it gives 1 after two connect raises, and the
  // connect counter still reads 2 afterwards.
  EXPECT_EQ(engine->raise_reconnect_generation(), 1u);
  EXPECT_EQ(engine->connect_generation(), 2u);
}

TEST(Engine, ConnectLockSerialisesTwoOperations) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  std::vector<std::string> steps;
  std::mutex steps_mutex;
  // The closure is a named local because both coroutines reach its captures after their first
  // suspension; a temporary would already be gone.
  auto operation = [&](std::string name) -> asio::awaitable<void> {
    AsyncMutex::Guard guard = co_await engine->connect_lock().lock();
    {
      // The inner scope frees steps_mutex before the sleep, so no thread mutex is held across a
      // co_await, where the coroutine may resume on another thread.
      std::scoped_lock lock{steps_mutex};
      steps.push_back(name + " starts");
    }
    co_await bed.clock().sleep_for(std::chrono::seconds{2});
    // Declared after the guard and so released before it: once the connect lock is free, this step
    // is recorded and the mutex is open.
    std::scoped_lock lock{steps_mutex};
    steps.push_back(name + " ends");
  };

  bed.run_time().spawn(operation("first"));
  // The first operation is asleep with the lock in hand before the second is spawned, which fixes
  // their order.
  ASSERT_TRUE(bed.clock().wait_for_sleepers(1));
  bed.run_time().spawn(operation("second"));
  while (engine->connect_lock().waiter_count() < 1) std::this_thread::yield();
  bed.clock().advance_ms(2'000);
  // This sleeper is the second operation, which gets past the lock only when the first has ended.
  // Its two seconds start now, so the clock must move again.
  ASSERT_TRUE(bed.clock().wait_for_sleepers(1));
  bed.clock().advance_ms(2'000);
  while (engine->connect_lock().is_locked()) std::this_thread::yield();

  std::scoped_lock lock{steps_mutex};
  // Without the lock, "second starts" would come before "first ends".
  EXPECT_EQ(steps, (std::vector<std::string>{"first starts", "first ends", "second starts", "second ends"}));
}

}  // namespace
}  // namespace zorv::engine
