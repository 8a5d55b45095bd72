/*
 * Puts single tick numbers through tick_duties and compares the whole result, so a duty too many
 * fails a row just as a missing one does.
 */
#include "engine/monitor/schedule.hpp"

#include <gtest/gtest.h>

namespace zorv::engine {
namespace {

TEST(TickDuties, EachTickFiresExactlyItsDuties) {
  struct Case {
    const char* name;
    std::uint64_t tick;
    bool stale;
    TickDuties want;
  };
  // Duties not named in a row keep their default of false, so {} expects an idle tick. Tick 300 is
  // a multiple of 10, 20, 100 and 300 but not of 600, which is why it has no catalogue sync.
  const Case cases[] = {
      {"tick 1, catalogue stale", 1, true, {.catalog_sync = true}},
      {"tick 1, catalogue fresh", 1, false, {}},
      {"tick 2", 2, true, {.policy_refresh = true, .background_refresh = true}},
      {"tick 3 (stale counts only on tick 1)", 3, true, {}},
      {"tick 10", 10, false, {.save_store = true}},
      {"tick 20", 20, false, {.save_store = true, .telemetry = true}},
      {"tick 100", 100, false, {.save_store = true, .telemetry = true, .policy_refresh = true}},
      {"tick 300",
       300,
       false,
       {.save_store = true, .telemetry = true, .policy_refresh = true, .background_refresh = true}},
      {"tick 600",
       600,
       false,
       {.save_store = true,
        .catalog_sync = true,
        .telemetry = true,
        .policy_refresh = true,
        .background_refresh = true}},
      {"tick 601", 601, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tick_duties(c.tick, c.stale), c.want);
  }
}

}  // namespace
}  // namespace zorv::engine
