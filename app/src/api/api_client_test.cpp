#include "api/api_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/api_test_support.hpp"
#include "testing/api_test_bed.hpp"

namespace zorv::api {
namespace {

using namespace std::chrono_literals;
using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;
using zorv::testing::FakeService;
using namespace testing;

// Long enough for a handshake on a loaded machine, short enough to wait out a stalled one.
constexpr HttpClientSettings kQuickConnect{"quick client", 2s, 25s, kUserAgent, RedirectPolicy::kNever};

FakeReply delayed(std::chrono::milliseconds delay) {
  FakeReply reply = FakeReply::with(200, "{}");
  reply.delay = delay;
  return reply;
}

TEST(ApiRequest, RefusedOriginMovesOnAndTheAnsweringOneLeadsFor300Seconds) {
  ApiTestBed bed;
  bed.refuse(kPrimaryHost);
  bed.service(kSecondaryHost).on("GET", "/client/x", FakeReply::with(200, R"({"from":2})"));
  auto api = bed.make_api_client();

  auto reply = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));

  ASSERT_TRUE(reply) << reply.error().text.value_or("");
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, nlohmann::json({{"from", 2}}));
  EXPECT_EQ(api->list_api_origins(), (std::vector{kSecondary, kPrimary}));

  bed.clock().set_ms(0);  // the wall clock stepping back does not touch the window
  bed.clock().advance_ms(299'999);
  EXPECT_EQ(api->list_api_origins(), (std::vector{kSecondary, kPrimary}));
  bed.clock().advance_ms(1);
  EXPECT_EQ(api->list_api_origins(), (std::vector{kPrimary, kSecondary}));
}

TEST(ApiRequest, PreferredOriginIsContactedFirst) {
  ApiTestBed bed;
  FakeService& primary = bed.service(kPrimaryHost);
  FakeService& secondary = bed.service(kSecondaryHost);
  int calls = 0;
  primary.on("GET", "/client/x", [&calls](const zorv::testing::RecordedRequest&) {
    return FakeReply::with(++calls == 1 ? 503 : 200, "{}");
  });
  secondary.on("GET", "/client/x", FakeReply::with(401, "{}"));
  auto api = bed.make_api_client();

  auto first = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 401);  // accepted, so preferred

  auto second = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 401);
  EXPECT_EQ(primary.request_count(), 1u);
  EXPECT_EQ(secondary.request_count(), 2u);

  bed.clock().advance_ms(300'000);
  auto third = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 200);
  EXPECT_EQ(primary.request_count(), 2u);
}

TEST(ApiRequest, SecondRequestMakesNoSecondTlsHandshake) {
  ApiTestBed bed;
  FakeService& service = bed.service(kPrimaryHost);
  service.on("GET", "/client/x", FakeReply::with(200, "{}"));
  auto api = bed.make_api_client();

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bed.run(api->api_request(request(HttpMethod::kGet, "/client/x"))));

  EXPECT_EQ(service.request_count(), 3u);
  EXPECT_EQ(service.handshake_count(), 1u);
}

TEST(ApiRequest, PostOutsideTheFailoverClassKeepsAGatewayStatus) {
  ApiTestBed bed;
  bed.service(kPrimaryHost).on("POST", "/subscription/redeem-code", FakeReply::with(503, R"({"e":1})"));
  FakeService& secondary = bed.service(kSecondaryHost);
  auto api = bed.make_api_client();

  auto reply = bed.run(api->api_request(request(HttpMethod::kPost, "/subscription/redeem-code")));

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(secondary.request_count(), 0u);
}

TEST(ApiRequest, EveryRequestMovesOnWhenItCannotConnect) {
  ApiTestBed bed;
  bed.refuse(kPrimaryHost);
  bed.service(kSecondaryHost).on("POST", "/subscription/redeem-code", FakeReply::with(200, "{}"));
  auto api = bed.make_api_client();

  auto reply = bed.run(api->api_request(request(HttpMethod::kPost, "/subscription/redeem-code")));

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(bed.service(kSecondaryHost).request_count(), 1u);
}

TEST(ApiRequest, TransferTimeoutMovesOnOnlyInsideTheFailoverClass) {
  struct Case {
    const char* name;
    std::string path;
    bool moves_on;
  };
  const Case cases[] = {
      {"telemetry POST", "/client/attempts", true},
      {"IP countries POST", "/client/ip-countries", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service(kPrimaryHost).on("POST", c.path, delayed(5s));
    FakeService& secondary = bed.service(kSecondaryHost);
    secondary.on("POST", c.path, FakeReply::with(200, "{}"));
    auto api = bed.make_api_client();

    auto reply = bed.run(api->api_request(request(HttpMethod::kPost, c.path, 500ms)));

    if (c.moves_on) {
      EXPECT_TRUE(reply) << reply.error().text.value_or("");
      EXPECT_EQ(secondary.request_count(), 1u);
    } else if (reply) {
      ADD_FAILURE() << "accepted a reply with status " << reply->status;
    } else {
      EXPECT_EQ(reply.error().text, kPrimary + ": timeout");
      EXPECT_EQ(secondary.request_count(), 0u);
    }
  }
}

TEST(ApiRequest, StalledTlsHandshakeMovesOnForEveryRequest) {
  for (const char* path : {"/client/attempts", "/client/ip-countries"}) {
    SCOPED_TRACE(path);
    ApiTestBed bed;
    bed.service(kPrimaryHost).stall_tls_handshakes(true);
    bed.service(kSecondaryHost).on("POST", path, FakeReply::with(200, "{}"));
    auto api = bed.make_api_client({}, kQuickConnect);

    auto reply = bed.run(api->api_request(request(HttpMethod::kPost, path, 5s)));

    EXPECT_TRUE(reply) << reply.error().text.value_or("");
    EXPECT_EQ(bed.service(kSecondaryHost).request_count(), 1u);
  }
}

TEST(ApiRequest, ClosedWithoutReplyMovesOnOnlyInsideTheFailoverClass) {
  FakeReply closed;
  closed.close_without_reply = true;
  for (const auto& [path, moves_on] : {std::pair{"/auth/device", true}, std::pair{"/auth/checkout-ticket", false}}) {
    SCOPED_TRACE(path);
    ApiTestBed bed;
    bed.service(kPrimaryHost).on("POST", path, closed);
    bed.service(kSecondaryHost).on("POST", path, FakeReply::with(200, "{}"));
    auto api = bed.make_api_client();

    auto reply = bed.run(api->api_request(request(HttpMethod::kPost, path)));

    EXPECT_EQ(reply.ok(), moves_on);
    if (!moves_on) {
      EXPECT_EQ(reply.error().text, kPrimary + ": request failed");
    }
  }
}

FakeReply raw_reply(std::string head, std::string body = {}) {
  FakeReply reply;
  reply.raw_head = std::move(head);
  reply.body = std::move(body);
  return reply;
}

// A broken origin or a middlebox may answer with something libcurl refuses. Once the request was on
// its way that is the origin's failure to answer, which moves on like a reply cut short before its
// head; after a whole head it is the reading of that reply that failed, which ends the call with
// libcurl's description like any body cut short.
TEST(ApiRequest, RepliesLibcurlRefusesFailTheirOrigin) {
  const std::string json_body = R"({"from":1})";
  const std::string length = "Content-Length: " + std::to_string(json_body.size()) + "\r\n\r\n";
  struct Case {
    const char* name;
    FakeReply reply;
    bool head_was_whole;
  };
  const Case cases[] = {
      {"HTTP/1.2 status line", raw_reply("HTTP/1.2 200 OK\r\n" + length, json_body), false},
      {"HTTP/0.9 reply without a head", raw_reply(json_body + "\r\n"), false},
      {"header line past libcurl's limit",
       raw_reply("HTTP/1.1 200 OK\r\nX-Long: " + std::string(200 * 1024, 'a') + "\r\n" + length, json_body), false},
      {"header line without a colon", raw_reply("HTTP/1.1 200 OK\r\nno colon\r\n" + length, json_body), false},
      {"chunk trailer without a colon after a whole body",
       raw_reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                 "a\r\n" + json_body + "\r\n0\r\nno colon\r\n\r\n"),
       true},
  };
  struct Call {
    const char* name;
    HttpMethod method;
    std::string path;
  };
  const Call calls[] = {{"GET", HttpMethod::kGet, "/client/x"},
                        {"redeem POST", HttpMethod::kPost, "/subscription/redeem-code"}};
  for (const Case& c : cases) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(c.name) + ", " + call.name);
      const char* method = call.method == HttpMethod::kGet ? "GET" : "POST";
      ApiTestBed bed;
      bed.service(kPrimaryHost).on(method, call.path, c.reply);
      FakeService& secondary = bed.service(kSecondaryHost);
      secondary.on(method, call.path, FakeReply::with(200, R"({"from":2})"));
      auto api = bed.make_api_client();

      auto reply = bed.run(api->api_request(request(call.method, call.path)));

      const bool moves_on = !c.head_was_whole && call.method == HttpMethod::kGet;
      if (reply.ok() != moves_on) {
        ADD_FAILURE() << (reply ? "accepted" : "failed: " + reply.error().text.value_or(""));
      } else if (moves_on) {
        EXPECT_EQ(reply->body, nlohmann::json({{"from", 2}}));
        EXPECT_EQ(api->list_api_origins(), (std::vector{kSecondary, kPrimary}));
      } else if (c.head_was_whole) {
        const std::string text = reply.error().text.value_or("");
        EXPECT_FALSE(text.empty() || text.starts_with(kPrimary)) << text << ": not libcurl's description";
        EXPECT_EQ(secondary.request_count(), 0u);
      } else {
        EXPECT_EQ(reply.error().text, kPrimary + ": request failed");
        EXPECT_EQ(secondary.request_count(), 0u);
      }
    }
  }
}

TEST(ApiRequest, LastOriginsGatewayStatusIsTheReply) {
  ApiTestBed bed;
  for (const std::string& host : {kPrimaryHost, kSecondaryHost, std::string("m1.zorv.test")}) {
    bed.service(host).on("GET", "/client/x", FakeReply::with(502, ""));
    bed.service(host).on("GET", "/s/list", FakeReply::with(502, ""));
  }
  auto api = bed.make_api_client({"https://m1.zorv.test"});

  auto reply = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 502);
  EXPECT_TRUE(reply->body.is_null());

  // The accepted 502 made m1 the preferred origin, so the text fetch ends at the secondary one.
  const auto order = api->list_api_origins();
  EXPECT_EQ(order, (std::vector<std::string>{"https://m1.zorv.test", kPrimary, kSecondary}));
  auto text = bed.run(api->fetch_api_text("/s/list", 5s, 1024));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), kSecondary + ": HTTP 502 Bad Gateway");
  EXPECT_EQ(bed.service(kSecondaryHost).request_count(), 2u);
}

TEST(ApiRequest, FailureTextsNameTheLastOrigin) {
  ApiTestBed bed;
  bed.refuse(kPrimaryHost);
  bed.refuse(kSecondaryHost);
  auto api = bed.make_api_client();

  auto reply = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text, kSecondary + ": connect failed");

  auto text = bed.run(api->fetch_api_text("/s/list", 5s, 1024));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), kSecondary + ": request failed");
}

TEST(ApiRequest, WithoutOriginsFailsWithNoOrigin) {
  ApiTestBed bed;
  auto http = bed.make_http_client(kApiClientSettings);
  ApiClient api{"device", std::move(http), bed.clock(), bed.paths().os_release};  // before set_api_origins

  auto reply = bed.run(api.api_request(request(HttpMethod::kGet, "/client/x")));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text, "no origin");
  auto text = bed.run(api.fetch_api_text("/s/list", 5s, 1024));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "no origin");
}

TEST(ApiRequest, ReplyBodies) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    nlohmann::json want;
  };
  const Case cases[] = {
      {"empty body is null", "", true, nullptr},
      {"JSON", R"({"a":[1,2]})", true, {{"a", {1, 2}}}},
      {"not JSON", "<html>", false, nullptr},
      {"too deep", std::string(200, '[') + std::string(200, ']'), false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service(kPrimaryHost).on("GET", "/client/x", FakeReply::with(200, c.body));
    auto api = bed.make_api_client();

    auto reply = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));

    if (reply.ok() != c.ok) {
      ADD_FAILURE() << (reply ? "accepted" : "failed");
      continue;
    }
    if (c.ok) {
      EXPECT_EQ(reply->body, c.want);
      EXPECT_FALSE(reply->repeats_a_key);
    } else {
      EXPECT_EQ(reply.error().text, std::nullopt);  // the catalogue sync relies on the missing text
      EXPECT_EQ(reply.error().status, 200);         // and the Telegram list on the status
    }
  }
}

TEST(ApiRequest, ARepeatedKeyKeepsTheLastValueAndSaysSo) {
  ApiTestBed bed;
  bed.service(kPrimaryHost).on("GET", "/client/x", FakeReply::with(200, R"({"a":{"n":1,"n":2},"b":3})"));
  auto api = bed.make_api_client();

  auto reply = bed.run(api->api_request(request(HttpMethod::kGet, "/client/x")));

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, nlohmann::json({{"a", {{"n", 2}}}, {"b", 3}}));
  EXPECT_TRUE(reply->repeats_a_key);
}

// A reply past the call's limit is that origin's failure: a GET moves on to the next origin (which
// then leads), a POST outside the failover class ends there; the flooding origin is never preferred.
TEST(ApiRequest, RepliesPastTheLimitFailTheirOrigin) {
  const std::string over_limit = "[" + std::string(kDefaultReplyLimitBytes, ' ') + "]";
  FakeReply chunked = FakeReply::with(200, over_limit);
  chunked.chunk_bytes = 1 << 16;
  FakeReply announced = FakeReply::with(200, "{}");
  announced.content_length = kDefaultReplyLimitBytes + 1;
  struct Case {
    const char* name;
    HttpMethod method;
    std::string path;
    FakeReply flood;
    bool moves_on;
  };
  const Case cases[] = {
      {"GET, length given", HttpMethod::kGet, "/client/x", FakeReply::with(200, over_limit), true},
      {"GET, chunked", HttpMethod::kGet, "/client/x", chunked, true},
      {"GET, longer length announced", HttpMethod::kGet, "/client/x", announced, true},
      {"telemetry POST", HttpMethod::kPost, "/client/attempts", chunked, true},
      {"redeem POST", HttpMethod::kPost, "/subscription/redeem-code", chunked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service(kPrimaryHost).on(c.method == HttpMethod::kGet ? "GET" : "POST", c.path, c.flood);
    FakeService& secondary = bed.service(kSecondaryHost);
    secondary.on(c.method == HttpMethod::kGet ? "GET" : "POST", c.path, FakeReply::with(200, R"({"from":2})"));
    auto api = bed.make_api_client();

    auto reply = bed.run(api->api_request(request(c.method, c.path)));

    if (reply.ok() != c.moves_on) {
      ADD_FAILURE() << (reply ? "accepted" : "failed: " + reply.error().text.value_or(""));
    } else if (c.moves_on) {
      EXPECT_EQ(reply->body, nlohmann::json({{"from", 2}}));
      EXPECT_EQ(api->list_api_origins(), (std::vector{kSecondary, kPrimary}));
    } else {
      EXPECT_EQ(reply.error().text, kPrimary + ": reply too large");
      EXPECT_EQ(secondary.request_count(), 0u);
      EXPECT_EQ(api->list_api_origins(), (std::vector{kPrimary, kSecondary}));
    }
  }
}

TEST(ApiRequest, ACallMayRaiseItsLimit) {
  const std::string large = "[" + std::string(kDefaultReplyLimitBytes, ' ') + "1]";
  ApiTestBed bed;
  bed.service(kPrimaryHost).on("POST", "/api/v2/configs/bootstrap", FakeReply::with(200, large));
  auto api = bed.make_api_client();

  ApiRequest raised = request(HttpMethod::kPost, "/api/v2/configs/bootstrap");
  raised.max_reply_bytes = large.size();
  auto reply = bed.run(api->api_request(std::move(raised)));

  ASSERT_TRUE(reply) << reply.error().text.value_or("");
  EXPECT_EQ(reply->body, nlohmann::json::array({1}));
}

}  // namespace
}  // namespace zorv::api
