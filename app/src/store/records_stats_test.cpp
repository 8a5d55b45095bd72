/*
 * Checks the statistics forms with tables of input text and expected output, plus one test that
 * builds a record in memory for a value JSON text cannot carry. The rows concentrate on the limits
 * of each counter, the exact length of the positional forms, the keys allowed in the protocol map
 * and the difference between a missing value and null. Records nested in a network follow the same
 * rules as those read on their own.
 */
#include "store/records_stats.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// The counters 1, 2 and 3 differ, so a value landing in the wrong field changes the text.
constexpr std::string_view kEmptyConfigStats =
    R"({"successes":1,"failures":2,"consecutiveFailures":3,"ewmaConnectMs":null,"lastSuccessAt":null,)"
    R"("lastFailureAt":null,"cooldownUntil":null})";

// An unsigned 32-bit counter ends at 4294967295, so 4294967296 fails, as does -1. A counter also
// refuses 1.0, whereas the average takes the integer 812 and is written back as 812.0. The times
// are signed, so a cooldownUntil of -1 is kept. Six and eight values both miss the required seven.
TEST(StatsForm, ConfigStatsTable) {
  const FormCase cases[] = {
      {"optional fields absent", R"({"successes":1,"failures":2,"consecutiveFailures":3})", kEmptyConfigStats},
      {"ewma integer written as a double",
       R"({"successes":0,"failures":0,"consecutiveFailures":0,"ewmaConnectMs":812,"cooldownUntil":-1})",
       R"({"successes":0,"failures":0,"consecutiveFailures":0,"ewmaConnectMs":812.0,"lastSuccessAt":null,)"
       R"("lastFailureAt":null,"cooldownUntil":-1})"},
      {"ewma fraction", R"([0,0,0,2.5e-6,null,null,null])",
       R"({"successes":0,"failures":0,"consecutiveFailures":0,"ewmaConnectMs":2.5e-6,"lastSuccessAt":null,)"
       R"("lastFailureAt":null,"cooldownUntil":null})"},
      {"without consecutiveFailures", R"({"successes":1,"failures":2})", kFails},
      {"successes -1", R"({"successes":-1,"failures":0,"consecutiveFailures":0})", kFails},
      {"successes beyond u32", R"({"successes":4294967296,"failures":0,"consecutiveFailures":0})", kFails},
      {"successes 1.0", R"({"successes":1.0,"failures":0,"consecutiveFailures":0})", kFails},
      {"positional 6", R"([1,2,3,null,null,null])", kFails},
      {"positional 8", R"([1,2,3,null,null,null,null,null])", kFails},
  };
  testing::expect_form_cases<ConfigStats>(cases);
}

// Uses write_store_text on its own because no input text can produce a NaN. The optional does hold
// a value here, yet the output is null, so reading that text back gives an empty field instead of
// the NaN.
TEST(StatsForm, NonFiniteEwmaIsWrittenAsNull) {
  ConfigStats stats;
  stats.ewma_connect_ms = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(write_store_text(stats), R"({"successes":0,"failures":0,"consecutiveFailures":0,"ewmaConnectMs":null,)"
                                     R"("lastSuccessAt":null,"lastFailureAt":null,"cooldownUntil":null})");
}

// suppressionLevel is wider than the other counters: 4294967296, which successes would refuse, is
// kept, and so is 18446744073709551615, the largest unsigned 64-bit value. All six values are
// needed in an array even though the last two may be null.
TEST(StatsForm, ProtocolStatsTable) {
  const FormCase cases[] = {
      {"suppression level beyond u32",
       R"({"successes":0,"failures":3,"consecutiveFailures":3,"suppressionLevel":4294967296})",
       R"({"successes":0,"failures":3,"consecutiveFailures":3,"suppressionLevel":4294967296,)"
       R"("suppressedUntil":null,"ewmaConnectMs":null})"},
      {"without suppressionLevel", R"({"successes":0,"failures":3,"consecutiveFailures":3})", kFails},
      {"positional 6", R"([1,0,0,18446744073709551615,5,0.5])",
       R"({"successes":1,"failures":0,"consecutiveFailures":0,"suppressionLevel":18446744073709551615,)"
       R"("suppressedUntil":5,"ewmaConnectMs":0.5})"},
      {"positional 5", R"([1,0,0,0,5])", kFails},
  };
  testing::expect_form_cases<ProtocolStats>(cases);
}

// Protocol keys must match a known text exactly, so "xray" fails where "XRAY" passes. A repeated
// map key is no error: TUIC given with 1 and then 2 successes keeps 2. The maps themselves must be
// present and not null, though each may be empty. One bad nested record, such as a location with a
// single value, fails the whole network.
TEST(StatsForm, NetworkStatsTable) {
  const FormCase cases[] = {
      {"empty network", R"({"configs":{},"protocols":{},"locations":{}})",
       R"({"lastGoodConfigId":null,"lastGoodAt":null,"configs":{},"protocols":{},"locations":{}})"},
      {"protocol key XRAY", R"({"configs":{},"protocols":{"XRAY":[1,0,0,0,null,null]},"locations":{"l":[1,2]}})",
       R"({"lastGoodConfigId":null,"lastGoodAt":null,"configs":{},"protocols":{"XRAY":{"successes":1,)"
       R"("failures":0,"consecutiveFailures":0,"suppressionLevel":0,"suppressedUntil":null,"ewmaConnectMs":null}},)"
       R"("locations":{"l":{"successes":1,"failures":2}}})"},
      {"protocol key in lower case", R"({"configs":{},"protocols":{"xray":[1,0,0,0,null,null]},"locations":{}})",
       kFails},
      {"protocol key VLESS", R"({"configs":{},"protocols":{"VLESS":[1,0,0,0,null,null]},"locations":{}})", kFails},
      {"protocol key empty", R"({"configs":{},"protocols":{"":[1,0,0,0,null,null]},"locations":{}})", kFails},
      {"repeated protocol key keeps the last",
       R"({"configs":{},"protocols":{"TUIC":[1,0,0,0,null,null],"TUIC":[2,0,0,0,null,null]},"locations":{}})",
       R"({"lastGoodConfigId":null,"lastGoodAt":null,"configs":{},"protocols":{"TUIC":{"successes":2,)"
       R"("failures":0,"consecutiveFailures":0,"suppressionLevel":0,"suppressedUntil":null,"ewmaConnectMs":null}},)"
       R"("locations":{}})"},
      {"configs missing", R"({"protocols":{},"locations":{}})", kFails},
      {"configs null", R"({"configs":null,"protocols":{},"locations":{}})", kFails},
      {"positional 5", R"(["c",9,{},{},{}])",
       R"({"lastGoodConfigId":"c","lastGoodAt":9,"configs":{},"protocols":{},"locations":{}})"},
      {"positional 4", R"([null,null,{},{}])", kFails},
      {"location stats positional 1", R"({"configs":{},"protocols":{},"locations":{"l":[1]}})", kFails},
  };
  testing::expect_form_cases<NetworkStats>(cases);
}

// Contrasts the two kinds of field. The mark accepts zero to three values because all its fields
// are defaulted, while the streak needs both positions filled. Null in place of the whole record
// fails for both.
TEST(StatsForm, SiteMarkAndFailureStreakTables) {
  constexpr std::string_view kEmptyMark = R"({"openedAt":null,"poorAt":null,"poorTimes":0})";
  const FormCase marks[] = {
      {"empty object", "{}", kEmptyMark},
      {"empty array", "[]", kEmptyMark},
      {"one value", "[1]", R"({"openedAt":1,"poorAt":null,"poorTimes":0})"},
      {"four values", "[1,2,3,4]", kFails},
      {"null", "null", kFails},
  };
  testing::expect_form_cases<SiteMark>(marks);
  const FormCase streaks[] = {
      {"only count", R"({"count":2})", R"({"location":null,"count":2})"},
      {"only location", R"({"location":"x"})", kFails},
      {"positional null and 0", "[null,0]", R"({"location":null,"count":0})"},
      {"positional 1", R"(["x"])", kFails},
      {"null", "null", kFails},
  };
  testing::expect_form_cases<FailureStreak>(streaks);
}

}  // namespace
}  // namespace zorv::store
