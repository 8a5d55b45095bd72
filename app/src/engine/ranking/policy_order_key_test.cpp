/*
 * Pins the order key to precomputed values and checks at which ages, expiry times and baselines a
 * node counts as fresh. A changed hash input, byte order or exponent would break the fixed
 * numbers, and with them the order a device gets for its nodes.
 */
#include "engine/ranking/policy_order_key.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv::engine {
namespace {

constexpr std::int64_t kPolicyNow = 1'700'000'000'000;
const std::string kDevice(64, 'a');

TEST(PolicyOrderKeyTest, KnownValueAndWeightExponent) {
  // SHA-256("zorv-selection:" + 64 x "a" + ":de-1"), first 6 bytes, (B + 0.5) x 2^-48.
  const double u = 0.4889534140387486;
  EXPECT_DOUBLE_EQ(policy_order_key(kDevice, "de-1", 1.0), u);
  // Weight 0.5 gives the exponent 1 / 0.5 = 2, so the expected value is u squared: a lower weight
  // pushes the key towards 0.
  EXPECT_DOUBLE_EQ(policy_order_key(kDevice, "de-1", 0.5), 0.23907544110014792);
  EXPECT_DOUBLE_EQ(policy_order_key(kDevice, "de-1", 0.0), std::pow(u, 1000.0)) << "w 0 counts as 0.001";
  EXPECT_DOUBLE_EQ(policy_order_key(kDevice, "de-1", std::numeric_limits<double>::quiet_NaN()), std::pow(u, 1000.0));
  EXPECT_NE(policy_order_key(kDevice, "de-2", 1.0), u);
  EXPECT_NE(policy_order_key(std::string(64, 'b'), "de-1", 1.0), u);
}

// The node's weight of 0.5 and its busy flag stay the same in all cases; only the times and the
// baseline vary. A fresh node with baseline 2.0 therefore weighs 2.0 x 0.5 = 1.0, a stale one 2.0.
// The floor is applied before the multiplication, which is why baseline -3.0 on a fresh node gives
// 0.05 x 0.5 = 0.025, below the floor itself.
TEST(WeighPolicyNodeTest, Freshness) {
  selection::SelectionPolicy policy;
  policy.expires_at = kPolicyNow + 1000.0;
  selection::PolicyNode node;
  node.baseline_weight = 2.0;
  node.weight = 0.5;
  node.busy = true;

  struct Case {
    const char* name;
    std::optional<double> measured_at;
    double expires_at;
    double baseline;
    bool fresh;
    double weight;
  };
  const double now = kPolicyNow;
  // The limits of the measurement's age are inclusive, 60 s ahead and 15 minutes old, while a
  // policy that expires exactly now has already expired.
  const Case cases[] = {
      {"fresh", now - 1000, now + 1000, 2.0, true, 1.0},
      {"measured 60 s ahead", now + 60000, now + 1000, 2.0, true, 1.0},
      {"measured 61 s ahead", now + 61000, now + 1000, 2.0, false, 2.0},
      {"exactly 15 minutes old", now - 900000, now + 1000, 2.0, true, 1.0},
      {"older than 15 minutes", now - 900001, now + 1000, 2.0, false, 2.0},
      {"policy expired", now - 1000, now, 2.0, false, 2.0},
      {"never measured", std::nullopt, now + 1000, 2.0, false, 2.0},
      {"baseline 0 weighs 0.05", std::nullopt, now + 1000, 0.0, false, 0.05},
      {"negative baseline weighs 0.05", now, now + 1000, -3.0, true, 0.025},
      {"NaN baseline weighs 0.05", std::nullopt, now + 1000, std::numeric_limits<double>::quiet_NaN(), false, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.measured_at = c.measured_at;
    node.baseline_weight = c.baseline;
    policy.expires_at = c.expires_at;
    const NodeWeighting w = weigh_policy_node(node, policy, kPolicyNow);
    EXPECT_EQ(w.fresh, c.fresh);
    EXPECT_EQ(w.busy, c.fresh) << "busy counts only while fresh";
    EXPECT_DOUBLE_EQ(w.weight, c.weight);
  }
}

}  // namespace
}  // namespace zorv::engine
