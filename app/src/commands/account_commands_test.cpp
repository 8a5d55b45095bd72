#include "commands/account_commands.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::FakeReply;

// A command bed whose primary API host is one FakeService holding the account token.
struct AccountBed {
  CommandTestBed bed;
  zorv::testing::FakeService& service;

  AccountBed() : service(bed.engine_bed().service(api::testing::kPrimaryHost)) {
    bed.engine_bed().refuse(api::testing::kSecondaryHost);
  }
  void start() {
    bed.start();
    engine::testing::put_token(bed.engine(), engine::kAccountTokenName, engine::testing::kAccountToken);
  }
};

TEST(RenewalUrlsCommand, TelegramOfflineAndChannelsExact) {
  CommandTestBed bed;
  bed.engine_bed().refuse(api::testing::kPrimaryHost);
  bed.engine_bed().refuse(api::testing::kSecondaryHost);
  bed.start();

  EXPECT_EQ(bed.invoke("renewal_urls", R"({"channel":"Telegram","language":"en"})").json, "\"UNKNOWN_CHANNEL\"");
  const auto answer = bed.invoke("renewal_urls", R"({"channel":"telegram","language":"en"})");
  ASSERT_TRUE(answer.ok) << answer.json;
  const nlohmann::json urls = answer_json(answer);
  ASSERT_EQ(urls.size(), 2u);
  const std::string app_link = urls[0], web_link = urls[1];
  EXPECT_TRUE(app_link.starts_with("tg://"));
  EXPECT_EQ(app_link.substr(app_link.size() - 43), web_link.substr(web_link.size() - 43));
}

TEST(RedeemCodeCommand, ReasonOrResult) {
  struct Case {
    std::string_view name, reply, want_json;
    bool want_ok;
  };
  const Case cases[] = {
      {"refusal reason as received", R"({"ok":false,"reason":"code_expired"})", "\"code_expired\"", false},
      {"accepted without members", R"({"ok":true})", R"({"addedDays":null,"subscriptionEndsAt":null})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountBed s;
    s.service.on("POST", "/subscription/redeem-code", FakeReply::with(200, std::string(c.reply)));
    s.start();
    const auto answer = s.bed.invoke("redeem_code", R"({"code":" abc "})");
    EXPECT_EQ(answer.ok, c.want_ok);
    EXPECT_EQ(answer.json, c.want_json);
  }
}

TEST(ReferralSummaryCommand, NullWithoutAnswerThenTheFigures) {
  AccountBed s;
  s.service.on("GET", "/api/referrals/me", FakeReply::with(404));
  s.bed.start();  // no account token, and the renewal is not answered either
  EXPECT_EQ(s.bed.invoke("referral_summary").json, "null");

  engine::testing::put_token(s.bed.engine(), engine::kAccountTokenName, engine::testing::kAccountToken);
  s.service.on("GET", "/referrals/me", FakeReply::with(200, R"({"ok":true,"successfulReferrals":3})"));
  EXPECT_EQ(s.bed.invoke("referral_summary").json, R"({"successfulReferrals":3,"bonusDaysEarned":0})");
}

}  // namespace
}  // namespace zorv::commands
