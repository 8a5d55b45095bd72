/*
 * Runs redeem_renewal_code() against a fake service and checks what is sent, how the reply is
 * judged and what becomes of the device token. The two table tests build a new ServiceBed for each
 * case, so the requests counted and the tokens stored belong to that case alone.
 */
#include "engine/account/code_redemption.hpp"

#include <gtest/gtest.h>

#include "engine/refresh/catalog_sync.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

constexpr std::string_view kRedeemPath = "/subscription/redeem-code";

// Success gives the result's JSON and failure its code, so one expected string per row covers
// both.
std::string outcome(const Result<services::RedeemResult, api::ServiceFailure>& r) {
  return r ? services::write_redeem_result(*r) : r.error().code;
}

TEST(RedeemCode, CodeIsTrimmedUpperCasedAndLimitedTo64Bytes) {
  std::string ligature_n;  // U+0149 upper-cases to two characters: 64 bytes become 96
  // Each character takes 2 bytes and its upper case 3, so 32 of them are 64 bytes before and 96
  // after. A limit checked before upper-casing would let this code through.
  for (int i = 0; i < 32; ++i) ligature_n += "\u0149";
  struct Case {
    std::string name, code;
    std::optional<std::string> want_sent;  // none: INVALID_CODE, nothing sent
  };
  // U+00A0 and U+3000 are spaces outside ASCII, so these rows fail if the trim knows only ASCII
  // white space. The 64 and 65 byte rows sit on either side of the limit.
  const Case cases[] = {
      {"lower case with spaces", "  gift-2024\u00a0\n", R"({"code":"GIFT-2024"})"},
      {"Unicode upper case", "stra\u00dfe", R"({"code":"STRASSE"})"},
      {"exactly 64 bytes", std::string(64, 'a'), R"({"code":")" + std::string(64, 'A') + "\"}"},
      {"65 bytes", std::string(65, 'a'), std::nullopt},
      {"grows past 64 bytes when upper-cased", ligature_n, std::nullopt},
      {"spaces only", " \u3000 ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    // A refusal is enough to see the request body, and it ends the call before the catalogue sync.
    s.service.on("POST", std::string(kRedeemPath), FakeReply::with(200, R"({"ok":false})"));
    auto engine = s.make_engine_with_account_token();
    const auto redeemed = s.bed.run(redeem_renewal_code(*engine, c.code));
    const auto sent = s.requests_to(kRedeemPath);
    if (c.want_sent) {
      EXPECT_EQ(outcome(redeemed), "REDEEM_FAILED");
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].body, *c.want_sent);
    } else {
      EXPECT_EQ(outcome(redeemed), "INVALID_CODE");
      // This looks at requests to all paths, so a rejected code must not cause a token renewal
      // either.
      EXPECT_TRUE(s.service.requests().empty());
    }
  }
}

// The body decides in these rows: status 400 with "ok": true succeeds and status 200 without it
// fails. The one status that matters is a first 401, which brings a second send.
TEST(RedeemCode, ReplyJudgedByOkAlone) {
  struct Case {
    std::string_view name;
    std::vector<FakeReply> replies;
    std::string want;
    std::size_t want_sends;
  };
  // The last row lists a single reply but expects two sends, so that reply has to serve both of
  // them.
  const Case cases[] = {
      {"ok true", {FakeReply::with(200, R"({"ok":true})")}, R"({"addedDays":null,"subscriptionEndsAt":null})", 1},
      {"ok true with status 400",
       {FakeReply::with(400, R"({"ok":true,"addedDays":30,"subscriptionEndsAt":"2030-01-01"})")},
       R"({"addedDays":30,"subscriptionEndsAt":"2030-01-01"})",
       1},
      {"2xx without ok or reason", {FakeReply::with(200, "{}")}, "REDEEM_FAILED", 1},
      {"reason passed on", {FakeReply::with(200, R"({"ok":false,"reason":"code_expired"})")}, "code_expired", 1},
      {"empty reason passed on", {FakeReply::with(409, R"({"reason":""})")}, "", 1},
      {"reason not text", {FakeReply::with(400, R"({"ok":false,"reason":7})")}, "REDEEM_FAILED", 1},
      {"ok as text", {FakeReply::with(200, R"({"ok":"true"})")}, "REDEEM_FAILED", 1},
      {"401 renews and sends once more",
       {FakeReply::with(401), FakeReply::with(200, R"({"ok":true,"addedDays":7})")},
       R"({"addedDays":7,"subscriptionEndsAt":null})",
       2},
      {"second 401 judged by its body", {FakeReply::with(401, R"({"reason":"UNAUTHORIZED"})")}, "UNAUTHORIZED", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("POST", std::string(kRedeemPath), reply_sequence(c.replies));
    // This matters only in the two rows that start with a 401; the others go through with the
    // stored token.
    s.renew_with("renewed-token");
    auto engine = s.make_engine_with_account_token();
    EXPECT_EQ(outcome(s.bed.run(redeem_renewal_code(*engine, "code"))), c.want);
    const auto sent = s.requests_to(kRedeemPath);
    ASSERT_EQ(sent.size(), c.want_sends);
    // The last request shows which token was in use at the end: the stored one after a single
    // send, the renewed one after two.
    EXPECT_TRUE(sent.back().header("authorization") ==
                "Bearer " + std::string(c.want_sends == 2 ? "renewed-token" : kAccountToken));
  }
}

TEST(RedeemCode, SuccessDropsTheDeviceTokenAndSyncs) {
  ServiceBed s;
  s.service.on("POST", std::string(kRedeemPath), FakeReply::with(200, R"({"ok":true})"));
  auto engine = s.make_engine_with_account_token();
  // A token has to be there first, or its absence afterwards would prove nothing.
  put_token(*engine, kDeviceTokenName, kDeviceToken);

  EXPECT_TRUE(s.bed.run(redeem_renewal_code(*engine, "code")));
  // The device login gets no usable answer here, so the sync cannot store a new token that would
  // hide the drop.
  EXPECT_FALSE(stored_token(*engine, kDeviceTokenName).has_value());
  // The catalogue sync ran (and failed against this service: the answer stands all the same).
  EXPECT_FALSE(s.requests_to("/auth/device").empty());
}

// The counterpart of the test above: with "ok": false the call returns before the store step, so
// the token put in beforehand is still there.
TEST(RedeemCode, FailureKeepsTheDeviceToken) {
  ServiceBed s;
  s.service.on("POST", std::string(kRedeemPath), FakeReply::with(200, R"({"ok":false})"));
  auto engine = s.make_engine_with_account_token();
  put_token(*engine, kDeviceTokenName, kDeviceToken);
  EXPECT_FALSE(s.bed.run(redeem_renewal_code(*engine, "code")));
  EXPECT_TRUE(stored_token(*engine, kDeviceTokenName).has_value());
}

}  // namespace
}  // namespace zorv::engine
