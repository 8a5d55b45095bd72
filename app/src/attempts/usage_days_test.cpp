#include "attempts/usage_days.hpp"

#include <gtest/gtest.h>

namespace zorv::attempts {
namespace {

TEST(PendingUsageDays, DaysThatGrewPastTheirAcceptedCount) {
  store::TrafficUsage usage;
  usage.days = {{"2024-05-01", 0}, {"2024-05-02", 1'500}, {"2024-05-03", 1'000}, {"2024-05-04", 7}};
  usage.sent = {{"2024-05-02", 1'000}, {"2024-05-03", 1'000}};
  EXPECT_EQ(pending_usage_days(usage), (std::vector<store::DailyCount>{{"2024-05-02", 1'500}, {"2024-05-04", 7}}));
}

TEST(MergeSentUsage, KeepsTheLargerCountOrAppendsTheDay) {
  std::vector<store::DailyCount> sent = {{"2024-05-02", 1'500}};
  merge_sent_usage(sent, "2024-05-02", 1'000);  // a slower run landing later
  merge_sent_usage(sent, "2024-05-03", 10);
  merge_sent_usage(sent, "2024-05-03", 20);
  EXPECT_EQ(sent, (std::vector<store::DailyCount>{{"2024-05-02", 1'500}, {"2024-05-03", 20}}));
}

TEST(UsageReportBody, WholeCountGoesInTotalBytes) {
  EXPECT_EQ(usage_report_body({"2024-05-02", 1'500}),
            (nlohmann::json{{"bytes", 0}, {"day", "2024-05-02"}, {"totalBytes", 1'500}}));
}

}  // namespace
}  // namespace zorv::attempts
