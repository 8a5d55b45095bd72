/*
 * Checks how the stored session, traffic usage and subscription records are read from JSON and
 * written back. Each table row gives a label, an input text and either the exact text expected
 * after reading and writing it, or kFails for input that must be refused. Inputs come as objects
 * with named keys or as arrays with values by position; the expected text is the full object with
 * its keys in a fixed order.
 */
#include "store/records_session.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// The session text that two differently shaped inputs must both produce. An empty firstTrafficMs
// is written as null, not left out, and connectTimeMs is signed, so -3 survives.
constexpr std::string_view kSession =
    R"({"sessionId":"s","attemptId":"a","configId":"c","networkProfileId":"n","networkType":"WIFI",)"
    R"("startedAt":1700000000000,"connectTimeMs":-3,"firstTrafficMs":null,"connectedAt":1700000000500})";

// firstTrafficMs may be missing from an object, yet it keeps the eighth place in an array, so
// eight and ten values both fail. {"WIFI":null} reads like the text "WIFI". 1.7e12 is refused
// although it is a whole number, because an integer field takes no exponent.
TEST(SessionForm, ActiveSessionTable) {
  const FormCase cases[] = {
      {"without firstTrafficMs",
       R"({"sessionId":"s","attemptId":"a","configId":"c","networkProfileId":"n","networkType":{"WIFI":null},)"
       R"("startedAt":1700000000000,"connectTimeMs":-3,"connectedAt":1700000000500})",
       kSession},
      {"without connectedAt",
       R"({"sessionId":"s","attemptId":"a","configId":"c","networkProfileId":"n","networkType":"WIFI",)"
       R"("startedAt":1,"connectTimeMs":1})",
       kFails},
      {"nine values, the eighth null", R"(["s","a","c","n","WIFI",1700000000000,-3,null,1700000000500])", kSession},
      {"eight values", R"(["s","a","c","n","WIFI",1700000000000,-3,null])", kFails},
      {"ten values", R"(["s","a","c","n","WIFI",1,1,null,1,1])", kFails},
      {"network type lower case", R"(["s","a","c","n","wifi",1,1,null,1])", kFails},
      {"startedAt with exponent", R"(["s","a","c","n","WIFI",1.7e12,1,null,1])", kFails},
      {"startedAt with fraction", R"(["s","a","c","n","WIFI",1.5,1,null,1])", kFails},
      {"startedAt in quotes", R"(["s","a","c","n","WIFI","1",1,null,1])", kFails},
      {"null", "null", kFails},
  };
  testing::expect_form_cases<ActiveSession>(cases);
  // The detail names the length found and the full count of fields.
  EXPECT_EQ(read_store_text_as<ActiveSession>(R"(["s"])").error().detail,
            "invalid length 1, expected struct ActiveSession with 9 elements");
  // The store key itself holds null for no session.
  auto none = read_store_text_as<std::optional<ActiveSession>>("null");
  // Must stop the test on a failed read, since the next line looks inside the result.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

// Every field has a default for a missing key, but null is refused where the field is a list. Days
// are not merged or sorted: 2026-12-14 appears twice and both counts stay in input order.
TEST(SessionForm, TrafficUsageTable) {
  const FormCase cases[] = {
      {"empty object", "{}", R"({"days":[],"sent":[],"meter":null})"},
      {"empty array", "[]", R"({"days":[],"sent":[],"meter":null})"},
      {"days kept with repeats and order",
       R"({"days":[{"day":"2026-12-14","bytes":18446744073709551615},["2026-12-13",1],["2026-12-14",2]]})",
       R"({"days":[{"day":"2026-12-14","bytes":18446744073709551615},{"day":"2026-12-13","bytes":1},)"
       R"({"day":"2026-12-14","bytes":2}],"sent":[],"meter":null})"},
      {"meter", R"({"meter":["a",5]})", R"({"days":[],"sent":[],"meter":{"session":"a","total":5}})"},
      {"meter null", R"({"meter":null})", R"({"days":[],"sent":[],"meter":null})"},
      {"meter without total", R"({"meter":{"session":"a"}})", kFails},
      {"days null", R"({"days":null})", kFails},
      {"negative bytes", R"({"days":[["d",-1]]})", kFails},
      {"bytes beyond u64", R"({"days":[["d",18446744073709551616]]})", kFails},
      {"daily count of one value", R"({"days":[["d"]]})", kFails},
      {"four values", R"([[],[],null,null])", kFails},
  };
  testing::expect_form_cases<TrafficUsage>(cases);
}

// Both fields may be missing from an object, but an array must hold exactly two values.
TEST(SessionForm, SubscriptionTable) {
  const FormCase cases[] = {
      {"empty object", "{}", R"({"plan":null,"endsAt":null})"},
      {"both", R"({"endsAt":"2027-01-01T00:00:00Z","plan":"premium"})",
       R"({"plan":"premium","endsAt":"2027-01-01T00:00:00Z"})"},
      {"positional two nulls", "[null,null]", R"({"plan":null,"endsAt":null})"},
      {"positional one", R"(["p"])", kFails},
      {"number plan", R"({"plan":1})", kFails},
  };
  testing::expect_form_cases<Subscription>(cases);
}

}  // namespace
}  // namespace zorv::store
