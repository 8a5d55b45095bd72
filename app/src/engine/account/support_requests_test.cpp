/*
 * Checks the support request and the refresh of the stored inbox against a fake service. The
 * request tests look at the order of the calls, the token each one carries and the code that a
 * reply turns into. The refresh tests move the test clock by single milliseconds around the
 * spacing limits and then read the saved inbox, to see what each kind of outcome changes and what
 * it leaves alone.
 */
#include "engine/account/support_requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/service_test_support.hpp"
#include "json/json_text.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

// Success and failure both become text, so one expected string per case is enough for the
// comparison.
std::string outcome(const Result<nlohmann::json, api::ServiceFailure>& r) {
  return r ? zorv::json::to_json_text(*r) : r.error().code;
}

TEST(SendSupportRequest, A401RenewsTheTokenOnceAndSendsAgain) {
  ServiceBed s;
  s.service.on("POST", "/support/messages",
               reply_sequence({FakeReply::with(401, R"({"reason":"TOKEN_EXPIRED"})"),
                               FakeReply::with(200, R"({"message":{"id":1}})")}));
  s.renew_with("renewed-token");
  auto engine = s.make_engine_with_account_token();

  const auto reply = s.bed.run(send_support_request(*engine, api::HttpMethod::kPost, "/support/messages",
                                                    nlohmann::json{{"kind", "PROBLEM"}, {"text", "hi"}}));
  EXPECT_EQ(outcome(reply), R"({"message":{"id":1}})");
  const auto requests = s.service.requests();
  // The three requests are the first send, the token renewal and the second send, in that order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].header("authorization") == "Bearer " + std::string(kAccountToken));
  EXPECT_EQ(requests[1].target, "/auth/renewal");
  // The second send must carry the full body again, which would fail if the first one had used it
  // up.
  EXPECT_EQ(requests[2].body, R"({"kind":"PROBLEM","text":"hi"})");
  EXPECT_TRUE(requests[2].header("authorization") == std::string("Bearer renewed-token"));
}

TEST(SendSupportRequest, FailureCodes) {
  struct Case {
    std::string_view name;
    std::vector<FakeReply> replies;
    std::string want;
    // Counts sends to the support path only, without the token renewal between them.
    std::size_t want_sends;
  };
  // A 429 gives RATE_LIMITED even when the reply has a reason, while a 409 passes its reason on.
  // After two 401s the second reply decides: its reason if it has one, otherwise SUPPORT_FAILED.
  const Case cases[] = {
      {"empty 404", {FakeReply::with(404)}, "NOT_AVAILABLE", 1},
      {"429", {FakeReply::with(429, R"({"reason":"X"})")}, "RATE_LIMITED", 1},
      {"reason text", {FakeReply::with(409, R"({"reason":"TOO_LONG"})")}, "TOO_LONG", 1},
      {"401 twice: reason",
       {FakeReply::with(401), FakeReply::with(401, R"({"reason":"NO_ACCOUNT"})")},
       "NO_ACCOUNT",
       2},
      {"401 twice: no reason", {FakeReply::with(401)}, "SUPPORT_FAILED", 2},
      {"not JSON", {FakeReply::with(200, "<html>")}, "API_UNAVAILABLE", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    // A case with a single 401 still expects two sends, so the sequence has to give that reply
    // again.
    s.service.on("GET", "/support/messages", reply_sequence(c.replies));
    s.renew_with("renewed-token");
    auto engine = s.make_engine_with_account_token();

    EXPECT_EQ(outcome(s.bed.run(send_support_request(*engine, api::HttpMethod::kGet, "/support/messages"))), c.want);
    EXPECT_EQ(s.requests_to("/support/messages").size(), c.want_sends);
  }
}

TEST(SendSupportRequest, GoesOutWithoutTokenWhenNoneCanBeHad) {
  ServiceBed s;
  // The engine starts without a token and the renewal fails, so there is none to be had.
  s.service.on("POST", "/auth/renewal", FakeReply::with(503));
  s.service.on("GET", "/support/messages", FakeReply::with(200, R"({"messages":[]})"));
  auto engine = s.bed.make_engine();

  EXPECT_EQ(outcome(s.bed.run(send_support_request(*engine, api::HttpMethod::kGet, "/support/messages"))),
            R"({"messages":[]})");
  const auto requests = s.service.requests();
  // The first request is the failed renewal and the second is the support call. As that call is
  // answered with 200, no further renewal is tried.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].header("authorization").has_value());
}

// The list has the newest message first and one unusable item, so the refresh has to sort and to
// skip. Message 5 has a readAt and message 7 has none.
constexpr std::string_view kList = R"({"messages":[
  {"id":7,"direction":"SUPPORT","kind":"PROBLEM","text":"b","createdAt":"2024-05-02"},
  {"id":5,"direction":"SUPPORT","kind":"PROBLEM","text":"a","createdAt":"2024-05-01","readAt":"2024-05-01"},
  {"id":"bad"}]})";

TEST(RefreshSupportMessages, SpacingOnDemandAndInTheBackground) {
  ServiceBed s;
  s.service.on("GET", "/support/messages", FakeReply::with(200, std::string(kList)));
  store::StoreData data;
  // The inbox starts as refreshed at this very moment, so the spacing counts from here.
  data.support.refreshed_at = s.bed.clock().now_ms();
  auto engine = s.make_engine_with_account_token(data);

  s.bed.clock().advance_ms(19'999);
  s.bed.run(refresh_support_messages(*engine, true));
  EXPECT_EQ(s.service.request_count(), 0u);
  // One more millisecond makes exactly 20,000, which is enough on demand but far below the 900,000
  // of the background.
  s.bed.clock().advance_ms(1);
  s.bed.run(refresh_support_messages(*engine, false));
  EXPECT_EQ(s.service.request_count(), 0u);  // the background waits 15 minutes
  s.bed.run(refresh_support_messages(*engine, true));
  EXPECT_EQ(s.service.request_count(), 1u);

  const store::SupportInbox inbox = saved_store(*engine).support;
  // The item with the id "bad" is dropped without spoiling the rest, and message 5 comes first
  // because of its earlier createdAt.
  ASSERT_EQ(inbox.messages.size(), 2u);
  EXPECT_EQ(inbox.messages[0].id, 5);
  // The marker rises from 0 to 5 because the service gives message 5 as read; message 7 stays
  // above it and unread.
  EXPECT_EQ(inbox.read_up_to_id, 5);
  EXPECT_EQ(inbox.refreshed_at, s.bed.clock().now_ms());
  EXPECT_FALSE(inbox.load_failed);

  // The spacing now counts from the refresh just made: 899,999 ms is one short of the background
  // limit, and the next millisecond reaches it.
  s.bed.clock().advance_ms(899'999);
  s.bed.run(refresh_support_messages(*engine, false));
  EXPECT_EQ(s.service.request_count(), 1u);
  s.bed.clock().advance_ms(1);
  s.bed.run(refresh_support_messages(*engine, false));
  EXPECT_EQ(s.service.request_count(), 2u);
}

TEST(RefreshSupportMessages, OutcomesInTheStoredCopy) {
  struct Case {
    std::string_view name;
    FakeReply reply;
    std::size_t want_messages;
    bool want_failed;
    bool want_refreshed;
  };
  // The cases cover the three ways a refresh can end: an answer that replaces the list,
  // NOT_AVAILABLE, and a failure that leaves the time alone.
  const Case cases[] = {
      {"no messages array empties the copy", FakeReply::with(200, R"({"other":1})"), 0, false, true},
      {"not available: only the time moves", FakeReply::with(404), 1, true, true},
      {"any other failure", FakeReply::with(500), 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("GET", "/support/messages", c.reply);
    store::StoreData data;
    data.support.messages = {store::SupportMessage{9, "SUPPORT", "PROBLEM", "old", std::nullopt, "2024", "2024"}};
    data.support.read_up_to_id = 9;
    // Starting from true shows that only a successful refresh clears the flag; a 404 leaves it
    // set.
    data.support.load_failed = true;
    // Zero lies far enough behind the test clock for the refresh to go out, and serves below as
    // the sign that the time was not moved.
    data.support.refreshed_at = 0;
    auto engine = s.make_engine_with_account_token(data);

    s.bed.run(refresh_support_messages(*engine, true));
    const store::SupportInbox inbox = saved_store(*engine).support;
    EXPECT_EQ(inbox.messages.size(), c.want_messages);
    EXPECT_EQ(inbox.load_failed, c.want_failed);
    const std::int64_t want_refreshed_at = c.want_refreshed ? s.bed.clock().now_ms() : 0;
    EXPECT_EQ(inbox.refreshed_at, want_refreshed_at);
    // The marker stays at 9 even in the case that empties the list, so losing messages does not
    // lower it.
    EXPECT_EQ(inbox.read_up_to_id, 9);
  }
}

}  // namespace
}  // namespace zorv::engine
