/*
 * Checks account answers mostly through their written JSON, so reading and writing are tested as
 * one chain from a parsed body to the final text. The referral cases also cover which replies
 * count as accepted, and the support cases cover the unread count and the highest reply id.
 */
#include "services/account_answers.hpp"

#include <gtest/gtest.h>

#include "api/api_types.hpp"
#include "services/referral_reply.hpp"
#include "services/support_conversation.hpp"

namespace zorv::services {
namespace {

TEST(RedeemResult, CopiesBothMembersWhateverTheirType) {
  struct Case {
    std::string_view body, want;
  };
  // The expected texts pin the outer order set by the writer. In the last case the nested object
  // comes back as a before b, because nlohmann::json keeps object keys sorted.
  const Case cases[] = {
      {R"({"ok":true})", R"({"addedDays":null,"subscriptionEndsAt":null})"},
      {R"({"ok":true,"subscriptionEndsAt":"2026-01-01T00:00:00Z","addedDays":30})",
       R"({"addedDays":30,"subscriptionEndsAt":"2026-01-01T00:00:00Z"})"},
      {R"({"addedDays":{"b":1,"a":[1.5]},"subscriptionEndsAt":false})",
       R"({"addedDays":{"a":[1.5],"b":1},"subscriptionEndsAt":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(write_redeem_result(redeem_result_of(nlohmann::json::parse(c.body))), c.want);
  }
}

// Both conditions must hold: a 404 with ok true fails on its status, and a 200 with ok as the
// number 1 fails because only the boolean counts. A null body is refused as well.
TEST(ReferralReply, AcceptedOnlyAs2xxWithOkTrue) {
  EXPECT_TRUE(is_accepted_referral_reply({200, nlohmann::json::parse(R"({"ok":true})")}));
  EXPECT_TRUE(is_accepted_referral_reply({204, nlohmann::json::parse(R"({"ok":true})")}));
  EXPECT_FALSE(is_accepted_referral_reply({404, nlohmann::json::parse(R"({"ok":true})")}));
  EXPECT_FALSE(is_accepted_referral_reply({200, nlohmann::json::parse(R"({"ok":1})")}));
  EXPECT_FALSE(is_accepted_referral_reply({200, nlohmann::json::parse(R"({"successfulReferrals":3})")}));
  EXPECT_FALSE(is_accepted_referral_reply({200, nullptr}));
}

// An absent figure becomes 0 and leaves the other alone, but one present in an unusable form
// zeroes both: "3" as text also discards the 5 beside it. 9223372036854775808 is one above the
// signed 64-bit maximum and counts as unusable, while the lowest signed value still passes through
// unchanged.
TEST(ReferralReply, Figures) {
  struct Case {
    std::string_view body, want;
  };
  const Case cases[] = {
      {R"({"ok":true,"successfulReferrals":3})", R"({"successfulReferrals":3,"bonusDaysEarned":0})"},
      {R"({"ok":true,"successfulReferrals":2,"bonusDaysEarned":14,"extra":"x"})",
       R"({"successfulReferrals":2,"bonusDaysEarned":14})"},
      {R"({"ok":true,"successfulReferrals":"3","bonusDaysEarned":5})",
       R"({"successfulReferrals":0,"bonusDaysEarned":0})"},
      {R"({"ok":true,"bonusDaysEarned":1.5})", R"({"successfulReferrals":0,"bonusDaysEarned":0})"},
      {R"({"ok":true,"bonusDaysEarned":9223372036854775808})", R"({"successfulReferrals":0,"bonusDaysEarned":0})"},
      {R"({"ok":true,"bonusDaysEarned":-9223372036854775808})",
       R"({"successfulReferrals":0,"bonusDaysEarned":-9223372036854775808})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(write_referral_summary(read_referral_summary({200, nlohmann::json::parse(c.body)})), c.want);
  }
  // The body as parsed kept the last of a repeated key; the reply says it repeated one.
  const api::ApiReply repeated{200, nlohmann::json::parse(R"({"ok":true,"successfulReferrals":4})"), true};
  EXPECT_EQ(write_referral_summary(read_referral_summary(repeated)),
            R"({"successfulReferrals":0,"bonusDaysEarned":0})");
  EXPECT_EQ(write_referral_summary(std::nullopt), "null");
}

TEST(SupportConversation, UnreadCountAndForm) {
  store::SupportInbox inbox;
  inbox.read_up_to_id = 7;
  inbox.load_failed = true;
  inbox.messages = {
      {7, "SUPPORT", "ANSWER", "old", std::nullopt, "2024-01-01", std::nullopt},
      {8, "USER", "IDEA", "mine", 3, "2024-01-02", std::nullopt},
      {9, "SUPPORT", "ANSWER", "new", std::nullopt, "2024-01-03", std::nullopt},
      {10, "SUPPORT", "ANSWER", "read there", std::nullopt, "2024-01-04", "2024-01-05"},
      {11, "support", "ANSWER", "not the team", std::nullopt, "2024-01-06", std::nullopt},
  };
  const SupportConversation conversation = conversation_of(inbox);
  // Only message 9 counts: 7 is not above the read marker, 8 comes from the user, 10 already has a
  // read time, and 11 has its direction in lower case.
  EXPECT_EQ(conversation.unread, 1u);
  // Message 10 counts here although it is read, so this figure is not limited to unread replies.
  EXPECT_EQ(highest_support_reply_id(inbox), 10);

  // Keeping just messages 7 and 8 leaves nothing unread and shows reportId both as null and as a
  // number.
  inbox.messages.resize(2);
  EXPECT_EQ(write_support_conversation(conversation_of(inbox)),
            R"({"messages":[{"id":7,"direction":"SUPPORT","kind":"ANSWER","text":"old","reportId":null,)"
            R"("createdAt":"2024-01-01","readAt":null},{"id":8,"direction":"USER","kind":"IDEA","text":"mine",)"
            R"("reportId":3,"createdAt":"2024-01-02","readAt":null}],"unread":0,"loadFailed":true})");
}

// The result starts at 0 and a negative reply id does not lower it; the user's 50 would win if
// direction were ignored.
TEST(SupportConversation, MarkerIgnoresUserMessagesAndIdsBelowOne) {
  store::SupportInbox inbox;
  inbox.messages = {{-4, "SUPPORT", "A", "t", std::nullopt, "1", std::nullopt},
                    {0, "SUPPORT", "A", "t", std::nullopt, "2", std::nullopt},
                    {50, "USER", "IDEA", "t", std::nullopt, "3", std::nullopt}};
  EXPECT_EQ(highest_support_reply_id(inbox), 0);
}

}  // namespace
}  // namespace zorv::services
