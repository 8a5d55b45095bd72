/*
 * Drives the support conversation calls against a fake service and checks what was sent, what came
 * back and what the store kept. Most tests start from an inbox made by reply_message and
 * inbox_with, run one call to its end on the test bed, and then look at the recorded requests.
 * They cover sending, marking as read, loading with and without a refresh, and the search for a
 * link in the replies.
 */
#include "engine/account/support_conversation_calls.hpp"

#include <gtest/gtest.h>

#include "engine/service_test_support.hpp"
#include "json/json_text.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using namespace testing;

// The last digit of the id becomes the day in createdAt, so among single-digit ids a larger id is
// also a later message: 9 gives 2024-05-09. The default text ends its link with a full stop, which
// the link test relies on.
store::SupportMessage reply_message(std::int64_t id, std::string text = "see https://docs.example.org/fix.") {
  return {id, "SUPPORT", "ANSWER", std::move(text), std::nullopt, "2024-05-0" + std::to_string(id % 10), std::nullopt};
}

// The read marker defaults to 0, below the ids used in these tests, so support replies start out
// unread.
store::StoreData inbox_with(std::vector<store::SupportMessage> messages, std::int64_t read_up_to = 0) {
  store::StoreData data;
  data.support.messages = std::move(messages);
  data.support.read_up_to_id = read_up_to;
  return data;
}

std::string outcome(const Result<services::SupportConversation, api::ServiceFailure>& r) {
  return r ? services::write_support_conversation(*r) : r.error().code;
}

TEST(SupportSend, RefusedBeforeAnythingIsSent) {
  const std::string long_text(4001, 'a');
  // The three cases are a kind in lower case, a text of 4001 characters and a text of blanks only.
  const struct {
    std::string_view kind, text;
  } cases[] = {{"problem", "it broke"}, {"PROBLEM", long_text}, {"IDEA", "   "}};
  for (const auto& c : cases) {
    ServiceBed s;
    auto engine = s.make_engine_with_account_token();
    EXPECT_EQ(outcome(s.bed.run(send_support_message(*engine, std::string(c.kind), std::string(c.text)))),
              "INVALID_MESSAGE");
    // The list covers all paths, so this also rules out a token renewal before the text is
    // checked.
    EXPECT_TRUE(s.service.requests().empty());
  }
}

TEST(SupportSend, SendsDetailsAndMergesTheServiceCopy) {
  ServiceBed s;
  s.bed.write_os_release("ID=\"debian\"\nVERSION_ID=\"12\"\n");
  s.service.on("POST", "/support/messages",
               FakeReply::with(200, R"({"ok":true,"message":{"id":5,"direction":"USER","kind":"PROBLEM",)"
                                    R"("text":"It broke","reportId":null,"createdAt":"2024-05-02","readAt":null}})"));
  // Stored message 5 differs from the service's copy in text, direction and kind, so a merge that
  // kept the old one or added a second would show below.
  auto engine = s.make_engine_with_account_token(inbox_with({reply_message(5, "stale copy"), reply_message(9)}));
  engine->with_view([](ConnectionView& view) {
    view.status = ConnectionStatus::kConnected;
    view.protocol = Protocol::kXray;
  });

  auto sent = s.bed.run(send_support_message(*engine, "PROBLEM", "  It broke \n"));
  ASSERT_TRUE(sent) << sent.error().code;
  // The body can be compared as text because nlohmann::json keeps object keys sorted by default.
  // Protocol kXray appears as transport "VLESS", and lastError is absent while the connection has
  // no error.
  EXPECT_EQ(s.requests_to("/support/messages")[0].body,
            R"({"appVersion":"0.3.0","diagnostics":{"appVersion":"0.3.0","arch":"x86_64","connection":"connected",)"
            R"("os":"Linux debian 12","transport":"VLESS"},"kind":"PROBLEM","platform":"linux","text":"It broke"})");
  // The copy with id 5 replaced the stored one; order by createdAt.
  ASSERT_EQ(sent->messages.size(), 2u);
  EXPECT_EQ(sent->messages[0].text, "It broke");
  EXPECT_EQ(sent->messages[0].direction, "USER");
  // Only reply 9 counts as unread, since message 5 is now the user's own. Its date, 2024-05-02,
  // puts it before reply 9 of 2024-05-09.
  EXPECT_EQ(sent->unread, 1u);
  EXPECT_EQ(saved_store(*engine).support.messages, sent->messages);
}

TEST(SupportSend, Failures) {
  const struct {
    std::string_view name;
    FakeReply reply;
    std::string_view want;
  } cases[] = {
      {"no message", FakeReply::with(200, R"({"ok":true})"), "SUPPORT_FAILED"},
      {"message lacks createdAt",
       FakeReply::with(200, R"({"message":{"id":1,"direction":"USER","kind":"IDEA","text":"x"}})"), "SUPPORT_FAILED"},
      {"rate limited", FakeReply::with(429), "RATE_LIMITED"},
      {"service reason", FakeReply::with(400, R"({"reason":"TEXT_REJECTED"})"), "TEXT_REJECTED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("POST", "/support/messages", c.reply);
    auto engine = s.make_engine_with_account_token(inbox_with({reply_message(9)}));
    EXPECT_EQ(outcome(s.bed.run(send_support_message(*engine, "IDEA", "x"))), c.want);
    // A failed send leaves the stored conversation as it was, also when the status was 200 but the
    // message could not be read.
    EXPECT_EQ(build_support_conversation(*engine).messages, std::vector{reply_message(9)});
  }
}

TEST(SupportSend, FailedConnectionDetails) {
  ServiceBed s;
  // An empty object makes the send end in SUPPORT_FAILED, which does not matter here: the test
  // looks only at the request body.
  s.service.on("POST", "/support/messages", FakeReply::with(200, "{}"));
  auto engine = s.make_engine_with_account_token();
  engine->set_connection_failed("NO_TRAFFIC", "no traffic");
  (void)s.bed.run(send_support_message(*engine, "IDEA", "x"));
  const nlohmann::json body = s.bodies_sent_to("/support/messages").at(0);
  // A failed connection reports lastError and no transport. This test writes no os-release file,
  // so the system is named just "Linux".
  EXPECT_EQ(json::to_json_text(body["diagnostics"]),
            R"({"appVersion":"0.3.0","arch":"x86_64","connection":"failed","lastError":"NO_TRAFFIC","os":"Linux"})");
}

TEST(SupportMarkRead, SendsTheRaisedMarkerOnce) {
  ServiceBed s;
  // The service answers 500 to show that its failure neither lowers the marker nor changes the
  // returned conversation.
  s.service.on("POST", "/support/messages/read", FakeReply::with(500));
  auto engine = s.make_engine_with_account_token(inbox_with({reply_message(7), reply_message(9)}, 7));
  // The marker of 7 covers reply 7 itself, so only reply 9 is unread.
  EXPECT_EQ(build_support_conversation(*engine).unread, 1u);

  const services::SupportConversation marked = s.bed.run(mark_support_read(*engine));
  EXPECT_EQ(marked.unread, 0u);
  EXPECT_EQ(s.requests_to("/support/messages/read").at(0).body, R"({"upToId":9})");
  EXPECT_EQ(saved_store(*engine).support.read_up_to_id, 9);

  // A failed request is not repeated: the marker stays raised.
  (void)s.bed.run(mark_support_read(*engine));
  EXPECT_EQ(s.requests_to("/support/messages/read").size(), 1u);
}

TEST(SupportMessages, RefreshOnlyWhenAskedAndNotTwiceWithin20Seconds) {
  ServiceBed s;
  s.service.on("GET", "/support/messages",
               FakeReply::with(200, R"({"messages":[{"id":3,"direction":"SUPPORT","kind":"ANSWER","text":"hi",)"
                                    R"("createdAt":"2024-05-03"}]})"));
  auto engine = s.make_engine_with_account_token();

  // Without a refresh the call reads the store alone, which is still empty, and the fake service
  // sees no request.
  EXPECT_TRUE(s.bed.run(load_support_conversation(*engine, false)).messages.empty());
  EXPECT_TRUE(s.service.requests().empty());
  const auto loaded = s.bed.run(load_support_conversation(*engine, true));
  EXPECT_EQ(loaded.unread, 1u);
  EXPECT_FALSE(loaded.load_failed);
  (void)s.bed.run(load_support_conversation(*engine, true));
  // The test does not advance the clock between the two refreshes, so the second falls within the
  // 20 seconds and is skipped.
  EXPECT_EQ(s.requests_to("/support/messages").size(), 1u);
}

TEST(SupportMessages, UnreachableServiceShowsAsLoadFailed) {
  ServiceBed s;
  FakeReply closed;
  // A connection closed without a reply has no status to judge, so it becomes API_UNAVAILABLE and
  // sets load_failed. The messages stored earlier stay readable.
  closed.close_without_reply = true;
  s.service.on("GET", "/support/messages", closed);
  auto engine = s.make_engine_with_account_token(inbox_with({reply_message(9)}));
  const auto loaded = s.bed.run(load_support_conversation(*engine, true));
  EXPECT_TRUE(loaded.load_failed);
  EXPECT_EQ(loaded.messages, std::vector{reply_message(9)});
}

TEST(SupportReplyLinks, OnlyTheTeamsMessagesCount) {
  ServiceBed s;
  store::SupportMessage mine = reply_message(4, "my link https://mine.example/x");
  mine.direction = "USER";
  // An engine without an account token is enough, because the search only reads the store.
  auto engine = s.bed.make_engine(inbox_with({reply_message(9), mine}));
  EXPECT_TRUE(is_in_support_reply(*engine, "https://docs.example.org/fix"));
  // The stored text has the full stop after the link, so the url matches with it and without it.
  EXPECT_TRUE(is_in_support_reply(*engine, "https://docs.example.org/fix."));
  EXPECT_FALSE(is_in_support_reply(*engine, "https://mine.example/x"));
}

}  // namespace
}  // namespace zorv::engine
