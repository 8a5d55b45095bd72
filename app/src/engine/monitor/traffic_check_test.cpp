/*
 * Drives the traffic check and the switch gate with made-up times, needing neither clock nor
 * network. In both step tables one TrafficCheck is carried from row to row, so the order of the
 * rows matters and each expectation builds on what earlier rows recorded. Times sit right at the
 * limits to pin down which side a boundary value falls on.
 */
#include "engine/monitor/traffic_check.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zorv::engine {
namespace {

constexpr std::int64_t kConnectedAt = 1'700'000'000'000;

TEST(TrafficByteTotal, ZorvBytesElseRxPlusTx) {
  helper_protocol::HelperStatus status;
  EXPECT_EQ(traffic_byte_total(status), std::nullopt);
  status.rx_bytes = 5;
  EXPECT_EQ(traffic_byte_total(status), std::nullopt) << "rx alone is no total";
  status.tx_bytes = 7;
  EXPECT_EQ(traffic_byte_total(status), 12u);
  // The largest value plus the 7 in tx would wrap round to 6.
  status.rx_bytes = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(traffic_byte_total(status), std::numeric_limits<std::uint64_t>::max()) << "saturates";
  // Both rx and tx are still set here, so the 0 shows that a present zorv_bytes wins even when it
  // is zero.
  status.zorv_bytes = 0;
  EXPECT_EQ(traffic_byte_total(status), 0u);
}

TEST(TrafficCheckSteps, TimeRulesAndTheCounter) {
  TrafficCheck check{.armed = true};
  struct Step {
    const char* name;
    std::int64_t after_connect_ms;
    std::uint64_t total;
    CheckStep want;
  };
  // A kNotDue row records nothing, so 69999 and 70000 are both measured from the check at 45000.
  // At 95000 the total goes from 0 to 10 and has moved; at 120000 it is still 10.
  const Step steps[] = {
      {"44999 ms after the connect", 44'999, 0, CheckStep::kNotDue},
      {"45000 ms, first reading 0", 45'000, 0, CheckStep::kProbe},
      {"24999 ms later", 69'999, 0, CheckStep::kNotDue},
      {"25000 ms later, standing still", 70'000, 0, CheckStep::kProbe},
      {"moved", 95'000, 10, CheckStep::kMoved},
      {"standing still again", 120'000, 10, CheckStep::kProbe},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(begin_traffic_check(check, kConnectedAt + s.after_connect_ms, kConnectedAt, s.total), s.want);
  }

  // Starts with one failed round so that the reset by a moved counter can be seen.
  TrafficCheck fresh{.failed_rounds = 1, .armed = true};
  EXPECT_EQ(begin_traffic_check(fresh, kConnectedAt + 45'000, kConnectedAt, 99), CheckStep::kMoved)
      << "a first reading that is not 0 only records the total";
  EXPECT_EQ(fresh.failed_rounds, 0u);
  EXPECT_EQ(fresh.last_bytes, 99u);

  TrafficCheck disarmed;
  // 90000 ms after the connect both time rules are met, so only the missing arming holds the check
  // back.
  EXPECT_EQ(begin_traffic_check(disarmed, kConnectedAt + 90'000, kConnectedAt, 0), CheckStep::kNotDue);
  TrafficCheck no_connect_time{.armed = true};
  EXPECT_EQ(begin_traffic_check(no_connect_time, kConnectedAt, 0, 0), CheckStep::kProbe)
      << "an absent connectedAt (0) meets the 45 s rule at once";
}

TEST(TrafficCheckSteps, TwoFailedRoundsInARowWantASwitch) {
  TrafficCheck check{.armed = true};
  EXPECT_FALSE(finish_traffic_check(check, false));
  EXPECT_FALSE(finish_traffic_check(check, true));
  // The passed round before it cleared the count, so this failure is the first again and only the
  // next one reaches 2.
  EXPECT_FALSE(finish_traffic_check(check, false));
  EXPECT_TRUE(finish_traffic_check(check, false));
  // The count goes on to 3 and still meets the limit of 2.
  EXPECT_TRUE(finish_traffic_check(check, false)) << "a refused switch is asked again";
}

TEST(SwitchGate, GapWindowAndArming) {
  constexpr std::int64_t kT0 = 1'700'000'000'000;
  TrafficCheck check{.failed_rounds = 2, .armed = true};
  struct Ask {
    const char* name;
    std::int64_t at;
    bool want;
  };
  // The refused ask at 100000 is not recorded, so 120000 is measured from the first. At 360000 the
  // gap is met, but three switches lie in the window. At 900000 the first entry drops out, which
  // leaves two and room for one more.
  const Ask asks[] = {
      {"first", kT0, true},
      {"100000 ms after the previous", kT0 + 100'000, false},
      {"120000 ms after the previous", kT0 + 120'000, true},
      {"third", kT0 + 240'000, true},
      {"fourth within 900000 ms", kT0 + 360'000, false},
      {"once the oldest is 900000 ms old", kT0 + 900'000, true},
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.name);
    // Set afresh for each row, so an admitted ask shows as 0 and a refused one as an untouched 2.
    check.failed_rounds = 2;
    EXPECT_EQ(admit_switch(check, a.at), a.want);
    EXPECT_EQ(check.failed_rounds, a.want ? 0u : 2u);
  }
  EXPECT_EQ(check.switch_times, (std::vector<std::int64_t>{kT0 + 120'000, kT0 + 240'000, kT0 + 900'000}));
  EXPECT_EQ(check.last_switch_at, kT0 + 900'000);

  TrafficCheck disarmed{.switch_times = {kT0 - 900'000}};
  EXPECT_FALSE(admit_switch(disarmed, kT0));
  EXPECT_TRUE(disarmed.switch_times.empty()) << "the window is pruned whatever the answer";
}

}  // namespace
}  // namespace zorv::engine
