/*
 * Checks when stored data counts as stale, first on the bare predicate with chosen times, then
 * through five refreshes run against a fake service. The predicate takes the stored time, the
 * current time and a freshness span in milliseconds. It answers due for a missing time, for an age
 * that reaches the span and for a stored time ahead of the clock.
 */
#include "engine/refresh_due.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/refresh/api_mirrors_refresh.hpp"
#include "engine/refresh/backgrounds_refresh.hpp"
#include "engine/refresh/routes_refresh.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

// kMax - kMin does not fit in 64 bits, so a plain signed subtraction of these two would be
// undefined behaviour.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(RefreshDue, StaleWhenOldEnoughNeverStoredOrAheadOfTheClock) {
  struct Case {
    std::string_view name;
    std::optional<std::int64_t> stored_at;
    std::int64_t now;
    bool due;
  };
  // With the span of 300'000 ms used below, 1'299'999 - 1'000'000 = 299'999 is still fresh, while
  // 1'300'000 gives exactly 300'000 and is due.
  const Case cases[] = {
      {"never stored", std::nullopt, 1'000'000, true},
      {"1 ms short of fresh enough", 1'000'000, 1'299'999, false},
      {"exactly the freshness", 1'000'000, 1'300'000, true},
      {"stored now", 1'000'000, 1'000'000, false},
      {"stored 1 ms ahead of the clock", 1'000'001, 1'000'000, true},
      {"the clock before 1970 reads 0", 1'000'000, 0, true},
      {"far future: the difference overflows", kMax, kMin, true},
      {"far past: the difference overflows", kMin, kMax, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_refresh_due(c.stored_at, c.now, 300'000), c.due);
  }
}

// A clock set back an hour: every stored time is ahead of it, and every refresh asks again.
TEST(RefreshDue, EachBackgroundRefreshAsksAfterTheClockWasSetBack) {
  testing::ServiceBed s;
  const std::int64_t ahead = s.bed.clock().now_ms() + 3'600'000;
  store::StoreData data;
  data.selection_policy_at = ahead;
  data.selection_hint_at["WIFI"] = ahead;
  data.routes_updated_at = ahead;
  data.backgrounds_updated_at = ahead;
  data.api_origins_updated_at = ahead;
  auto engine = s.bed.make_engine(std::move(data));

  s.bed.run(refresh_policy_document(*engine));
  s.bed.run(refresh_selection_hint(*engine, store::NetworkType::kWifi));
  s.bed.run(refresh_routes(*engine, std::string("device-token"), false));
  s.bed.run(refresh_backgrounds(*engine, false));
  s.bed.run(refresh_api_mirrors(*engine));

  for (std::string_view target :
       {"/client/selection-policy", "/client/selection-hint?network=WIFI", "/connections/available?all=1",
        "/client/location-backgrounds", "/client/api-mirrors"}) {
    SCOPED_TRACE(target);
    // None would mean that a refresh trusted the future time, and it would stay silent until the
    // clock caught up.
    EXPECT_EQ(s.requests_to(target).size(), 1u);
  }
}

}  // namespace
}  // namespace zorv::engine
