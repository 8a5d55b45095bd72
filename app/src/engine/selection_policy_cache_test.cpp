#include "engine/selection_policy_cache.hpp"

#include <gtest/gtest.h>

namespace zorv::engine {
namespace {

using nlohmann::json;

constexpr std::int64_t kPolicyCacheNow = 1'700'000'000'000;

json policy(json schema_version, std::int64_t generated_at) {
  return json{{"schemaVersion", std::move(schema_version)},
              {"generatedAt", generated_at},
              {"expiresAt", generated_at + 600'000},
              {"nodes", json::array({json{{"name", "de-1"},
                                          {"titles", json::array()},
                                          {"eligible", true},
                                          {"baselineWeight", 1.0},
                                          {"weight", 0.5}}})}};
}

TEST(SelectionPolicyCache, AnswersAsAFreshReadWould) {
  SelectionPolicyCache cache;
  struct Step {
    const char* name;
    json stored;
    std::int64_t now;
  };
  const Step steps[] = {
      {"readable", policy(1, kPolicyCacheNow), kPolicyCacheNow},
      {"the same document again", policy(1, kPolicyCacheNow), kPolicyCacheNow},
      {"generated too far ahead", policy(1, kPolicyCacheNow + 100'000), kPolicyCacheNow},
      {"the same, once the clock has caught up", policy(1, kPolicyCacheNow + 100'000), kPolicyCacheNow + 40'000},
      {"the same, the clock set back", policy(1, kPolicyCacheNow + 100'000), kPolicyCacheNow},
      {"1.0 is not the integer 1", policy(1.0, kPolicyCacheNow), kPolicyCacheNow},
      {"1 again", policy(1, kPolicyCacheNow), kPolicyCacheNow},
      {"not a policy", json{{"x", 1}}, kPolicyCacheNow},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(cache.read(s.stored, s.now), selection::read_stored_selection_policy(s.stored, s.now));
  }
}

TEST(IsSameJson, TypesCount) {
  EXPECT_TRUE(is_same_json(json::parse(R"({"a":[1,"x",null]})"), json::parse(R"({"a":[1,"x",null]})")));
  EXPECT_FALSE(is_same_json(json::parse(R"({"a":1})"), json::parse(R"({"a":1.0})")));
  EXPECT_FALSE(is_same_json(json::parse(R"({"a":1})"), json::parse(R"({"b":1})")));
  EXPECT_FALSE(is_same_json(json::parse(R"([1,2])"), json::parse(R"([1])")));
}

}  // namespace
}  // namespace zorv::engine
