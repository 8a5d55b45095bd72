/*
 * Runs the refresh against fake services and compares both places an accepted list must reach, the
 * API client and the store. Request counts show which origins were asked and whether the refresh
 * was due at all.
 */
#include "engine/refresh/api_mirrors_refresh.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using api::testing::kPrimary;
using api::testing::kPrimaryHost;
using api::testing::kSecondary;
using api::testing::kSecondaryHost;
using zorv::testing::FakeReply;

constexpr std::int64_t kMirrorsStart = 1'700'000'000'000;

std::string origins_body(int count) {
  std::string body = R"({"schemaVersion":1,"origins":[)";
  for (int i = 1; i <= count; ++i)
    body += (i > 1 ? "," : "") + std::string("\"https://m") + std::to_string(i) + ".zorv.test\"";
  return body + "]}";
}

// Nine origins make an otherwise valid reply unacceptable as a whole; it is not cut down to a
// shorter list, and the secondary origin is asked instead.
TEST(ApiMirrorsRefresh, NineOriginsAreRefusedAndTheNextOriginAsked) {
  testing::EngineTestBed bed;
  zorv::testing::FakeService& primary = bed.service(kPrimaryHost);
  zorv::testing::FakeService& secondary = bed.service(kSecondaryHost);
  primary.on("GET", "/client/api-mirrors", FakeReply::with(200, origins_body(9)));
  secondary.on("GET", "/client/api-mirrors",
               FakeReply::with(200, R"({"schemaVersion":1,"origins":["https://m2.zorv.test/"]})"));
  auto engine = bed.make_engine();

  bed.run(refresh_api_mirrors(*engine));
  ASSERT_EQ(primary.request_count(), 1u);
  ASSERT_EQ(secondary.request_count(), 1u);
  const zorv::testing::RecordedRequest asked = primary.requests()[0];
  EXPECT_FALSE(asked.header("x-device-id").has_value());  // sent directly, none of the API's headers
  EXPECT_FALSE(asked.header("X-Client-Platform").has_value());
  EXPECT_FALSE(asked.header("authorization").has_value());
  EXPECT_EQ(asked.header("user-agent"), "ZorvVPN-Linux/0.3.0");

  // The client lists its two own origins before the announced one, while the store keeps just the
  // announced one. The trailing slash of the reply is gone in both.
  EXPECT_EQ(engine->api().list_api_origins(), (std::vector<std::string>{kPrimary, kSecondary, "https://m2.zorv.test"}));
  const store::StoreData stored = engine->with_store([](const store::StoreState& s) { return s.data; });
  EXPECT_EQ(stored.api_origins, (std::vector<std::string>{"https://m2.zorv.test"}));
  EXPECT_EQ(stored.api_origins_updated_at, kMirrorsStart);
}

TEST(ApiMirrorsRefresh, AtMostEverySixHoursAndNothingChangesWhenAllFail) {
  testing::EngineTestBed bed;
  zorv::testing::FakeService& primary = bed.service(kPrimaryHost);
  bed.refuse(kSecondaryHost);
  // The body would be acceptable, so it is the status 503 that has the reply refused.
  primary.on("GET", "/client/api-mirrors", FakeReply::with(503, origins_body(1)));
  store::StoreData data;
  data.api_origins = {"https://m5.zorv.test"};
  // One millisecond short of six hours before the start time, so the first run must send nothing.
  data.api_origins_updated_at = kMirrorsStart - 21'599'999;
  auto engine = bed.make_engine(data);

  bed.run(refresh_api_mirrors(*engine));
  EXPECT_EQ(primary.request_count(), 0u);

  // The age is now exactly 21,600,000 ms, which already counts as due.
  bed.clock().set_ms(kMirrorsStart + 1);
  bed.run(refresh_api_mirrors(*engine));
  EXPECT_EQ(primary.request_count(), 1u);
  const store::StoreData stored = engine->with_store([](const store::StoreState& s) { return s.data; });
  EXPECT_EQ(stored.api_origins, data.api_origins);
  // The old time stays too, so a failed round leaves the refresh due and the next call tries
  // again.
  EXPECT_EQ(stored.api_origins_updated_at, data.api_origins_updated_at);
}

}  // namespace
}  // namespace zorv::engine
