/*
 * Feeds made-up daemon statuses into the traffic count and compares the days and the meter left in
 * the store. connected_store gives a store with one active session and a record for each kind of
 * origin, reading builds a status, and each case changes only what it is about. The last test goes
 * through a real engine to cover the clock and the missing save. Further tests cover the turn of
 * the day and the 30-day limit.
 */
#include "engine/connect/traffic_accounting.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperStatus;
using store::DailyCount;
using store::Meter;

constexpr std::int64_t kNoonUtc = 1797249600000;          // 2026-12-14 12:00:00 UTC
// One second before the next constant, so the pair straddles midnight at UTC+3 while both lie on
// the same UTC date.
constexpr std::int64_t kLastSecondOfDay = 1797281999000;  // 2026-12-14 20:59:59 UTC = 23:59:59 at UTC+3
constexpr std::int64_t kFirstOfNextDay = 1797282000000;   // 2026-12-14 21:00:00 UTC
constexpr std::string_view kToday = "2026-12-14";

// Two of the four records count for the service: the managed one by its origin and the second by
// its list. The other two must not count. The managed record is the connected one until a case
// changes that.
store::StoreData connected_store() {
  store::StoreData data;
  ConfigRecord managed;
  managed.config_id = "c-managed";
  managed.origin = RecordOrigin::kZorvManaged;
  ConfigRecord from_zorv_list;
  from_zorv_list.config_id = "c-zorv-list";
  from_zorv_list.server_list_id = "list:zorv";
  ConfigRecord from_other_list;
  from_other_list.config_id = "c-other-list";
  from_other_list.server_list_id = "list:other";
  ConfigRecord from_link;
  from_link.config_id = "c-link";
  data.records = {managed, from_zorv_list, from_other_list, from_link};
  store::ServerList zorv_list;
  zorv_list.id = "list:zorv";
  zorv_list.zorv = true;
  store::ServerList other_list;
  other_list.id = "list:other";
  data.server_lists = {zorv_list, other_list};
  store::ActiveSession session;
  // Differs from the attempt id on purpose: code that compared the daemon's session with this
  // field would count nothing, and the counting cases would fail.
  session.session_id = "session-id-plays-no-part";
  session.attempt_id = "attempt-1";
  session.config_id = "c-managed";
  data.active_session = session;
  return data;
}

// The defaults describe a status of the active attempt with no interface counters, so a case
// spells out only what departs from that.
HelperStatus reading(std::optional<std::uint64_t> zorv, std::optional<std::uint64_t> rx = std::nullopt,
                     std::optional<std::uint64_t> tx = std::nullopt, std::optional<std::string> session = "attempt-1") {
  HelperStatus status;
  status.state = helper_protocol::HelperState::kRunning;
  status.session = std::move(session);
  status.zorv_bytes = zorv;
  status.rx_bytes = rx;
  status.tx_bytes = tx;
  return status;
}

// Needs both the switch and an application in the list to stand for split tunnelling in use.
void split_on(store::StoreData& data) {
  data.app_split.enabled = true;
  data.app_split.apps = {{"a", "A", "/usr/bin/a", false, false}};
}

// Each case starts from a fresh store, applies its setup and counts one status at noon. An empty
// want_meter means that the status was turned away before the meter was touched.
TEST(CountSessionTraffic, AddsTheIncreaseOfTheActiveSession) {
  struct Case {
    const char* name;
    std::function<void(store::StoreData&)> setup;
    HelperStatus status;
    std::vector<DailyCount> want_days;
    std::optional<Meter> want_meter;
  };
  // The inner lambda captures by copy, because it is called long after this helper's arguments are
  // gone.
  const auto meter = [](std::string session, std::uint64_t total) {
    return [=](store::StoreData& d) { d.traffic_usage.meter = Meter{session, total}; };
  };
  const auto config = [](std::string id) { return [=](store::StoreData& d) { d.active_session->config_id = id; }; };
  const auto nothing = [](store::StoreData&) {};
  const std::string today{kToday};
  const Case cases[] = {
      {"increase over the meter", meter("attempt-1", 3000), reading(5000), {{today, 2000}}, Meter{"attempt-1", 5000}},
      {"smaller reading is a restart",
       meter("attempt-1", 3000),
       reading(1000),
       {{today, 1000}},
       Meter{"attempt-1", 1000}},
      {"first reading of a new session",
       meter("attempt-0", 9000),
       reading(7000),
       {{today, 7000}},
       Meter{"attempt-1", 7000}},
      {"first reading ever", nothing, reading(7000), {{today, 7000}}, Meter{"attempt-1", 7000}},
      {"the larger of rx and tx, not their sum",
       nothing,
       reading(std::nullopt, 900, 100),
       {{today, 900}},
       Meter{"attempt-1", 900}},
      {"no change: meter kept up, no day", meter("attempt-1", 3000), reading(3000), {}, Meter{"attempt-1", 3000}},
      {"split tunnelling without zorvBytes",
       [&](store::StoreData& d) {
         // The meter is set beforehand to show that an unusable reading leaves it at 3000 and does
         // not clear it or move it to 900.
         split_on(d);
         meter("attempt-1", 3000)(d);
       },
       reading(std::nullopt, 900, 100),
       {},
       Meter{"attempt-1", 3000}},
      {"split tunnelling with zorvBytes", split_on, reading(400, 900, 100), {{today, 400}}, Meter{"attempt-1", 400}},
      {"only one interface counter", nothing, reading(std::nullopt, 900), {}, std::nullopt},
      {"from one of the service's lists", config("c-zorv-list"), reading(50), {{today, 50}}, Meter{"attempt-1", 50}},
      {"from another list", config("c-other-list"), reading(50), {}, std::nullopt},
      {"imported from a link", config("c-link"), reading(50), {}, std::nullopt},
      {"configuration gone", config("c-gone"), reading(50), {}, std::nullopt},
      {"another session", nothing, reading(50, {}, {}, "attempt-2"), {}, std::nullopt},
      {"status without a session", nothing, reading(50, {}, {}, std::nullopt), {}, std::nullopt},
      {"no active session", [](store::StoreData& d) { d.active_session.reset(); }, reading(50), {}, std::nullopt},
      {"added to today's entry",
       [](store::StoreData& d) {
         // There is no meter yet, so the reading of 5 counts whole and joins the 10 already there:
         // one entry of 15, not two entries for the same day.
         d.traffic_usage.days = {{"2026-12-14", 10}};
       },
       reading(5),
       {{today, 15}},
       Meter{"attempt-1", 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::StoreData data = connected_store();
    c.setup(data);
    count_session_traffic(data, c.status, kNoonUtc);
    // Days and meter are checked together, since they can differ: an unchanged reading keeps the
    // meter but adds no day.
    EXPECT_EQ(data.traffic_usage.days, c.want_days);
    EXPECT_EQ(data.traffic_usage.meter, c.want_meter);
  }
}

// An increase belongs to the day of the reading that reveals it. The 100 falls on the 14th; 150 -
// 100 = 50 and 160 - 150 = 10 make 60 on the 15th, even if part of the 50 flowed before midnight.
TEST(CountSessionTraffic, DayTurnsAtMidnightUtcPlusThree) {
  store::StoreData data = connected_store();
  count_session_traffic(data, reading(100), kLastSecondOfDay);
  count_session_traffic(data, reading(150), kFirstOfNextDay);
  count_session_traffic(data, reading(160), kFirstOfNextDay + 1'800'000);
  EXPECT_EQ(data.traffic_usage.days, (std::vector<DailyCount>{{"2026-12-14", 100}, {"2026-12-15", 60}}));
}

TEST(CountSessionTraffic, KeepsThirtySortedDaysAndTheirSentEntries) {
  store::StoreData data = connected_store();
  auto& usage = data.traffic_usage;
  // 2026-11-14 .. 2026-12-13, stored out of order.
  for (int day = 14; day <= 30; ++day) usage.days.push_back({"2026-11-" + std::to_string(day), 1});
  // Runs backwards to break the order, and pads single digits with a zero, as "2026-12-9" would
  // sort after "2026-12-13". With the 17 days of November this makes 30.
  for (int day = 13; day >= 1; --day)
    usage.days.push_back({"2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day), 1});
  ASSERT_EQ(usage.days.size(), 30u);
  // One sent entry for the day about to drop out and one for a day that stays.
  usage.sent = {{"2026-11-14", 1}, {"2026-11-15", 1}};

  // Today becomes the 31st day, so the oldest, 2026-11-14, has to go and take its sent entry with
  // it.
  count_session_traffic(data, reading(7), kNoonUtc);

  ASSERT_EQ(usage.days.size(), 30u);
  EXPECT_EQ(usage.days.front(), (DailyCount{"2026-11-15", 1}));
  EXPECT_EQ(usage.days.back(), (DailyCount{"2026-12-14", 7}));
  EXPECT_TRUE(std::ranges::is_sorted(usage.days, {}, &DailyCount::day));
  EXPECT_EQ(usage.sent, (std::vector<DailyCount>{{"2026-11-15", 1}}));
}

TEST(RecordSessionTraffic, CountsUnderTheStoreLockWithoutSaving) {
  testing::EngineTestBed bed;
  // A time past midnight at UTC+3: the entry for the 15th below shows that the day comes from the
  // engine's clock and in that zone.
  bed.clock().set_ms(kFirstOfNextDay);
  auto engine = bed.make_engine(connected_store());
  record_session_traffic(*engine, reading(2000));
  const auto usage = engine->with_store([](store::StoreState& state) { return state.data.traffic_usage; });
  EXPECT_EQ(usage.days, (std::vector<DailyCount>{{"2026-12-15", 2000}}));
  // The count is in memory by now, so a missing file shows that nothing was written along the way.
  const auto path = engine->with_store([](store::StoreState& state) { return state.path; });
  EXPECT_FALSE(std::filesystem::exists(path)) << "the callers save";
}

}  // namespace
}  // namespace zorv::engine
