#include "api/account_calls.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "testing/api_test_bed.hpp"

namespace zorv::api {
namespace {

using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;
using namespace testing;

TEST(AccountCalls, EachPostsItsBodyWithTheGivenTokenOrNone) {
  ApiTestBed bed;
  zorv::testing::FakeService& service = bed.service(kPrimaryHost);
  bed.refuse(kSecondaryHost);
  for (const char* path :
       {"/subscription/redeem-code", "/auth/renewal", "/vpn/session-results", "/auth/checkout-ticket"}) {
    service.on("POST", path, FakeReply::with(200, R"({"ok":true})"));
  }
  auto api = bed.make_api_client();

  ASSERT_TRUE(bed.run(post_redeem_code(*api, "tok-a", "  CODE-1 \n")));
  ASSERT_TRUE(bed.run(post_auth_renewal(*api)));
  ASSERT_TRUE(bed.run(post_session_results(*api, "tok-b", nlohmann::json{{"eventId", "e1"}, {"schemaVersion", 1}})));
  auto ticket = bed.run(post_checkout_ticket(*api, "tok-c"));
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->body, nlohmann::json({{"ok", true}}));

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 4u);
  struct Want {
    std::string_view target, body;
    std::optional<std::string> authorization;
  };
  const Want wants[] = {
      {"/subscription/redeem-code", R"({"code":"  CODE-1 \n"})", "Bearer tok-a"},  // the code untrimmed
      {"/auth/renewal", "{}", std::nullopt},  // the device identifier is the only credential
      {"/vpn/session-results", R"({"eventId":"e1","schemaVersion":1})", "Bearer tok-b"},
      {"/auth/checkout-ticket", "{}", "Bearer tok-c"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(wants[i].target);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, wants[i].target);
    EXPECT_EQ(requests[i].body, wants[i].body);
    EXPECT_EQ(requests[i].header("authorization"), wants[i].authorization);
    EXPECT_EQ(requests[i].header("content-type"), "application/json");
  }
}

TEST(AccountCalls, RedeemTakesTheFirstOriginsBadGatewayRenewalMovesOn) {
  ApiTestBed bed;
  zorv::testing::FakeService& primary = bed.service(kPrimaryHost);
  zorv::testing::FakeService& secondary = bed.service(kSecondaryHost);
  primary.on("POST", "/subscription/redeem-code", FakeReply::with(503));
  primary.on("POST", "/auth/renewal", FakeReply::with(503));
  secondary.on("POST", "/subscription/redeem-code", FakeReply::with(200, "{}"));
  secondary.on("POST", "/auth/renewal", FakeReply::with(200, R"({"token":"t"})"));
  auto api = bed.make_api_client();

  auto redeem = bed.run(post_redeem_code(*api, "tok", "CODE"));
  ASSERT_TRUE(redeem);
  EXPECT_EQ(redeem->status, 503);
  EXPECT_EQ(secondary.request_count(), 0u);

  auto renewal = bed.run(post_auth_renewal(*api));
  ASSERT_TRUE(renewal);
  EXPECT_EQ(renewal->status, 200);
  EXPECT_EQ(secondary.request_count(), 1u);
}

}  // namespace
}  // namespace zorv::api
