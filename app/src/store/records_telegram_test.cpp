/*
 * Checks proxies as a list, since the vector codec applies the record form to each element, and
 * referral figures as a single record.
 */
#include "store/records_telegram.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// The input keys of the proxy row are shuffled, and the output returns them to table order. One
// incomplete proxy fails the whole list. A negative bonus is kept as it is.
TEST(TelegramForm, ProxyAndReferralTables) {
  const FormCase proxies[] = {
      {"empty list", "[]", "[]"},
      {"one proxy", R"([{"webUrl":"https://t.me/proxy?s=1","title":"P","telegramUrl":"tg://proxy?s=1"}])",
       R"([{"title":"P","telegramUrl":"tg://proxy?s=1","webUrl":"https://t.me/proxy?s=1"}])"},
      {"without webUrl", R"([{"title":"P","telegramUrl":"tg://proxy?s=1"}])", kFails},
      {"positional two", R"([["P","tg://x"]])", kFails},
  };
  testing::expect_form_cases<std::vector<TelegramProxy>>(proxies);
  const FormCase referrals[] = {
      {"empty object", "{}", R"({"successfulReferrals":0,"bonusDaysEarned":0})"},
      {"negative bonus", R"({"bonusDaysEarned":-3})", R"({"successfulReferrals":0,"bonusDaysEarned":-3})"},
      {"three values", "[1,2,3]", kFails},
      {"float", R"({"successfulReferrals":1.5})", kFails},
  };
  testing::expect_form_cases<ReferralSummary>(referrals);
  // An empty optional is written as null, not as a summary of zeros.
  EXPECT_EQ(write_store_text(std::optional<ReferralSummary>{}), "null");
}

}  // namespace
}  // namespace zorv::store
