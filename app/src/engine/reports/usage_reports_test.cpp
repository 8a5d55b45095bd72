#include "engine/reports/usage_reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;
using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

constexpr std::string_view kUsage = "/client/usage";

TEST(ReportUsage, ADayIsSentAgainWhenItGrew) {
  ServiceBed s;
  s.service.on("POST", "/client/usage", FakeReply::with(200));
  store::StoreData data;
  data.traffic_usage.days = {{"2024-05-01", 1'000}};
  auto engine = s.make_engine_with_account_token(data);

  s.bed.run(report_usage(*engine));
  s.bed.run(report_usage(*engine));  // unchanged: nothing to send
  engine->with_store([](store::StoreState& st) { st.data.traffic_usage.days[0].bytes = 1'500; });
  s.bed.run(report_usage(*engine));

  EXPECT_EQ(s.bodies_sent_to(kUsage),
            (std::vector<json>{{{"bytes", 0}, {"day", "2024-05-01"}, {"totalBytes", 1'000}},
                               {{"bytes", 0}, {"day", "2024-05-01"}, {"totalBytes", 1'500}}}));
  EXPECT_TRUE(s.service.requests()[0].header("authorization") == "Bearer " + std::string(kAccountToken));
  EXPECT_EQ(saved_store(*engine).traffic_usage.sent, (std::vector<store::DailyCount>{{"2024-05-01", 1'500}}));
}

TEST(ReportUsage, TheFirstFailureEndsTheRun) {
  ServiceBed s;
  s.service.on("POST", "/client/usage",
               reply_sequence({FakeReply::with(400), FakeReply::with(500), FakeReply::with(200)}));
  store::StoreData data;
  data.traffic_usage.days = {{"2024-05-01", 10}, {"2024-05-02", 20}, {"2024-05-03", 30}};
  auto engine = s.bed.make_engine(data);
  put_token(*engine, kDeviceTokenName, kDeviceToken);  // no account token: the device token serves

  s.bed.run(report_usage(*engine));

  EXPECT_EQ(s.bodies_sent_to(kUsage).size(), 2u);
  EXPECT_TRUE(s.service.requests()[0].header("authorization") == "Bearer " + std::string(kDeviceToken));
  EXPECT_EQ(saved_store(*engine).traffic_usage.sent, (std::vector<store::DailyCount>{{"2024-05-01", 10}}));
}

TEST(ReportUsage, NoTokenNoRequestAndNoRenewal) {
  ServiceBed s;
  s.service.on("POST", "/client/usage", FakeReply::with(401));
  store::StoreData data;
  data.traffic_usage.days = {{"2024-05-01", 10}};
  auto engine = s.bed.make_engine(data);

  s.bed.run(report_usage(*engine));
  EXPECT_EQ(s.service.request_count(), 0u);

  put_token(*engine, kAccountTokenName, kAccountToken);
  s.bed.run(report_usage(*engine));
  EXPECT_EQ(s.service.request_count(), 1u);  // the 401 ends the run: no renewal here
  EXPECT_TRUE(engine->with_store([](const store::StoreState& st) { return st.data.traffic_usage.sent.empty(); }));
}

}  // namespace
}  // namespace zorv::engine
