#include "engine/account_token.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

// Token texts are compared without printing them: a failing check must not put one in the log.
bool holds_token(const TokenResult& result, std::string_view token) { return result && result->text == token; }

std::string failure_code(const TokenResult& result) { return result ? "<token>" : result.error().code; }

const std::string kOldDeviceToken(64, 'e');

TEST(LoginDevice, RejectedStoredTokenIsReplacedBySealedNewOneNeverShownInTheClear) {
  ServiceBed s;
  s.service.on("GET", "/auth/session", FakeReply::with(401, R"({"reason":"TOKEN_REVOKED"})"));
  s.service.on("POST", "/auth/device",
               FakeReply::with(200, R"({"ok":true,"token":")" + std::string(kDeviceToken) +
                                        R"(","user":{"subscription":"PRO","subscriptionEndsAt":"2031-01-01"}})"));
  auto engine = s.bed.make_engine();
  put_token(*engine, kDeviceTokenName, kOldDeviceToken);

  ::testing::internal::CaptureStderr();
  const TokenResult result = s.bed.run(login_device(*engine));
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(holds_token(result, kDeviceToken)) << failure_code(result);
  const auto requests = s.service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/auth/session");
  EXPECT_TRUE(requests[0].header("authorization") == "Bearer " + kOldDeviceToken);
  EXPECT_EQ(requests[1].target, "/auth/device");
  EXPECT_EQ(requests[1].body, "{}");
  EXPECT_FALSE(requests[1].header("authorization").has_value());

  EXPECT_TRUE(stored_token(*engine, kDeviceTokenName) == std::string(kDeviceToken));
  const std::string saved = saved_store_text(*engine);
  EXPECT_NE(saved.find(R"("vpn")"), std::string::npos);
  EXPECT_TRUE(saved.find(kDeviceToken) == std::string::npos) << "the token is in the store file in the clear";
  EXPECT_TRUE(saved.find(kOldDeviceToken) == std::string::npos) << "the old token is in the store file";
  EXPECT_TRUE(stderr_text.find(kDeviceToken) == std::string::npos) << "the token was printed";
  EXPECT_EQ(saved_store(*engine).subscription, (store::Subscription{"PRO", "2031-01-01"}));
}

TEST(LoginDevice, DeviceLoginRepliesTable) {
  const std::string upper_hex(64, 'F');
  struct Case {
    std::string_view name;
    std::uint16_t status;
    std::string body;
    std::optional<std::string> want_token;  // else the failure code
    std::string want_code;
  };
  const Case cases[] = {
      {"63 characters", 200, R"({"ok":true,"token":")" + std::string(63, 'a') + R"(","user":{"subscription":"FREE"}})",
       std::nullopt, "API_UNAVAILABLE"},
      {"not hexadecimal", 200,
       R"({"ok":true,"token":")" + std::string(63, 'a') + R"(g","user":{"subscription":"FREE"}})", std::nullopt,
       "API_UNAVAILABLE"},
      {"upper-case hexadecimal", 200, R"({"ok":true,"token":")" + upper_hex + R"(","user":{"subscription":"FREE"}})",
       upper_hex, ""},
      {"ok not a boolean", 200, R"({"ok":"true","token":")" + upper_hex + R"(","user":{"subscription":"FREE"}})",
       std::nullopt, "API_UNAVAILABLE"},
      {"refused with a reason", 200, R"({"ok":false,"reason":"DEVICE_LIMIT","user":{"subscription":"FREE"}})",
       std::nullopt, "DEVICE_LIMIT"},
      {"empty reason", 403, R"({"reason":"","user":{"subscription":"FREE"}})", std::nullopt, ""},
      {"reason not a text", 403, R"({"reason":5,"user":{"subscription":"FREE"}})", std::nullopt, "API_UNAVAILABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("POST", "/auth/device", FakeReply::with(c.status, c.body));
    auto engine = s.bed.make_engine();

    const TokenResult result = s.bed.run(login_device(*engine));
    if (c.want_token) {
      EXPECT_TRUE(holds_token(result, *c.want_token)) << failure_code(result);
      EXPECT_TRUE(stored_token(*engine, kDeviceTokenName) == *c.want_token);
    } else {
      EXPECT_EQ(failure_code(result), c.want_code);
      EXPECT_FALSE(stored_token(*engine, kDeviceTokenName).has_value());
    }
    // Whatever the outcome, "user" updated the subscription.
    EXPECT_EQ(saved_store(*engine).subscription, (store::Subscription{"FREE", std::nullopt}));
  }
}

TEST(LoginDevice, NoActiveSubscriptionDeniesManagedAccessSavedOnce) {
  ServiceBed s;
  s.service.on("POST", "/auth/device", FakeReply::with(403, R"({"ok":false,"reason":"NO_ACTIVE_SUBSCRIPTION"})"));
  auto engine = s.bed.make_engine();

  EXPECT_EQ(failure_code(s.bed.run(login_device(*engine))), "NO_ACTIVE_SUBSCRIPTION");
  EXPECT_TRUE(saved_store(*engine).managed_access_denied);

  std::filesystem::remove(store_file(*engine));
  EXPECT_EQ(failure_code(s.bed.run(login_device(*engine))), "NO_ACTIVE_SUBSCRIPTION");
  EXPECT_FALSE(std::filesystem::exists(store_file(*engine)));  // already denied: nothing saved
}

TEST(LoginDevice, SessionCheckOutcomes) {
  struct Case {
    std::string_view name;
    std::uint16_t status;
    std::string body;
    std::string want;  // "<token>" for the stored token
    bool want_denied;
  };
  const Case cases[] = {
      {"accepted", 200, R"({"user":{"subscription":"PRO","subscriptionEndsAt":"2031-01-01"}})", "<token>", false},
      {"lapsed subscription", 403, R"({"reason":"NO_ACTIVE_SUBSCRIPTION"})", "NO_ACTIVE_SUBSCRIPTION", true},
      {"another refusal", 403, R"({"reason":"BANNED"})", "API_UNAVAILABLE", false},
      {"server error", 500, "", "API_UNAVAILABLE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("GET", "/auth/session", FakeReply::with(c.status, c.body));
    auto engine = s.bed.make_engine();
    put_token(*engine, kDeviceTokenName, kDeviceToken);

    const TokenResult result = s.bed.run(login_device(*engine));
    EXPECT_EQ(failure_code(result), c.want);
    if (result) {
      EXPECT_TRUE(holds_token(result, kDeviceToken));
    }
    EXPECT_EQ(s.service.request_count(), 1u);  // no device login
    EXPECT_TRUE(stored_token(*engine, kDeviceTokenName) == std::string(kDeviceToken));
    EXPECT_EQ(engine->with_store([](const store::StoreState& st) { return st.data.managed_access_denied; }),
              c.want_denied);
  }
}

TEST(GetAccessToken, StoredTokenNeedsNoRequestUnlessForced) {
  ServiceBed s;
  s.service.on("POST", "/auth/renewal", FakeReply::with(200, R"({"token":"fresh-account-token"})"));
  auto engine = s.bed.make_engine();
  put_token(*engine, kAccountTokenName, kAccountToken);

  EXPECT_TRUE(holds_token(s.bed.run(get_access_token(*engine, false)), kAccountToken));
  EXPECT_EQ(s.service.request_count(), 0u);

  EXPECT_TRUE(holds_token(s.bed.run(get_access_token(*engine, true)), "fresh-account-token"));
  EXPECT_EQ(s.service.request_count(), 1u);
  EXPECT_TRUE(stored_token(*engine, kAccountTokenName) == std::string("fresh-account-token"));
}

TEST(GetAccessToken, RenewalRefusedThenLoginThenRenewalAgain) {
  struct Case {
    std::string_view name;
    FakeReply first, second;
    std::string want;  // "<token>" when the second renewal's token is stored
  };
  const Case cases[] = {
      {"second fails: first reason", FakeReply::with(401, R"({"reason":"RENEWAL_EXPIRED"})"), FakeReply::with(500),
       "RENEWAL_EXPIRED"},
      {"second fails, first without reason", FakeReply::with(401), FakeReply::with(500), "API_UNAVAILABLE"},
      {"second 2xx without token", FakeReply::with(401, R"({"reason":"R"})"), FakeReply::with(200, "{}"), "R"},
      {"second gives a token", FakeReply::with(401), FakeReply::with(200, R"({"token":"second-token"})"), "<token>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("POST", "/auth/renewal", reply_sequence({c.first, c.second}));
    s.service.on("POST", "/auth/device",
                 FakeReply::with(200, R"({"ok":true,"token":")" + std::string(kDeviceToken) + R"("})"));
    auto engine = s.bed.make_engine();

    const TokenResult result = s.bed.run(get_access_token(*engine, false));
    EXPECT_EQ(failure_code(result), c.want);
    std::vector<std::string> targets;
    for (const auto& r : s.service.requests()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/auth/renewal", "/auth/device", "/auth/renewal"}));
    EXPECT_EQ(stored_token(*engine, kAccountTokenName).has_value(), result.ok());
    if (result) {
      EXPECT_TRUE(holds_token(result, "second-token"));
    }
  }
}

TEST(GetAccessToken, UnusableRenewalsGiveApiUnavailable) {
  ServiceBed s;
  s.service.on("POST", "/auth/renewal", reply_sequence({FakeReply::with(200, R"({"token":7,"reason":"X"})")}));
  auto engine = s.bed.make_engine();
  EXPECT_EQ(failure_code(s.bed.run(get_access_token(*engine, false))), "API_UNAVAILABLE");

  testing::EngineTestBed unreachable;
  unreachable.refuse(api::testing::kPrimaryHost);
  unreachable.refuse(api::testing::kSecondaryHost);
  auto cut_off = unreachable.make_engine();
  EXPECT_EQ(failure_code(unreachable.run(get_access_token(*cut_off, false))), "API_UNAVAILABLE");
}

// A renewal's token must be able to travel as a header: one that cannot is neither kept nor
// answered, and one kept before that check is renewed rather than used.
TEST(GetAccessToken, ATokenThatCannotBeSentIsNeverKept) {
  const std::string unusable[] = {"",           "acct\r\nx-device-id: forged", std::string("acct\0x", 6), "acct tok",
                                  "acct\u00e9", std::string(8193, 'a')};
  for (const std::string& token : unusable) {
    SCOPED_TRACE(token.size());
    ServiceBed s;
    s.service.on("POST", "/auth/renewal", FakeReply::with(200, nlohmann::json{{"token", token}}.dump()));
    auto engine = s.bed.make_engine();
    EXPECT_EQ(failure_code(s.bed.run(get_access_token(*engine, false))), "API_UNAVAILABLE");
    EXPECT_FALSE(stored_token(*engine, kAccountTokenName).has_value());
  }

  ServiceBed s;
  s.renew_with(kAccountToken);
  auto engine = s.bed.make_engine();
  put_token(*engine, kAccountTokenName, "kept\nbefore");
  EXPECT_TRUE(holds_token(s.bed.run(get_access_token(*engine, false)), kAccountToken));
  EXPECT_EQ(s.requests_to("/auth/renewal").size(), 1u);
  EXPECT_TRUE(stored_token(*engine, kAccountTokenName) == std::string(kAccountToken));
}

TEST(UpdateSubscription, ReplacesPlanAndEndTogether) {
  ServiceBed s;
  store::StoreData data;
  data.subscription = {"PRO", "2031-01-01"};
  auto engine = s.bed.make_engine(data);

  update_subscription(*engine, nlohmann::json::array());
  EXPECT_EQ(engine->with_store([](const store::StoreState& st) { return st.data.subscription; }),
            (store::Subscription{"PRO", "2031-01-01"}));

  update_subscription(*engine, nlohmann::json{{"subscription", "FREE"}, {"subscriptionEndsAt", 5}});
  EXPECT_EQ(saved_store(*engine).subscription, (store::Subscription{"FREE", std::nullopt}));
}

}  // namespace
}  // namespace zorv::engine
