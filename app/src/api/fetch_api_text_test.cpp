#include "api/api_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/api_test_support.hpp"
#include "testing/api_test_bed.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::api {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;
using zorv::testing::FakeService;

TEST(FetchApiText, ReadsAtMostTheLimit) {
  constexpr std::size_t kLimit = 524288;
  ApiTestBed bed;
  FakeService& service = bed.service(kPrimaryHost);
  service.on("GET", "/s/announced", FakeReply::with(200, std::string(kLimit + 1, 'a')));
  FakeReply chunked = FakeReply::with(200, std::string(600 * 1024, 'b'));
  chunked.chunk_bytes = 4096;
  service.on("GET", "/s/chunked", chunked);
  FakeReply headers = FakeReply::with(200, "vless://x");
  headers.headers = {{"Profile-Title", "My list"},
                     {"profile-title", "second value"},
                     {"subscription-userinfo", "expire=1\x80"},
                     {"zorv-access", "a\tb"},
                     {"x-other", "ignored"}};
  service.on("GET", "/s/headers", headers);
  FakeReply trailed = FakeReply::with(200, "vless://y");
  trailed.chunk_bytes = 4;
  trailed.trailers = {{"profile-title", "from a trailer"}};
  service.on("GET", "/s/trailers", trailed);
  auto api = bed.make_api_client();

  auto announced = bed.run(api->fetch_api_text("/s/announced", 5s, kLimit));
  ASSERT_TRUE(announced);
  EXPECT_TRUE(announced->too_large);
  EXPECT_EQ(announced->body.size(), 0u);

  auto chunks = bed.run(api->fetch_api_text("/s/chunked", 5s, kLimit));
  ASSERT_TRUE(chunks);
  EXPECT_TRUE(chunks->too_large);
  EXPECT_GT(chunks->body.size(), kLimit);
  EXPECT_LE(chunks->body.size(), kLimit + 16384);

  auto described = bed.run(api->fetch_api_text("/s/headers", 5s, kLimit));
  ASSERT_TRUE(described);
  EXPECT_FALSE(described->too_large);
  EXPECT_EQ(described->body, "vless://x");
  const std::vector<HttpHeader> want = {{"profile-title", "My list"}, {"zorv-access", "a\tb"}};
  EXPECT_EQ(described->headers, want);

  auto trailers = bed.run(api->fetch_api_text("/s/trailers", 5s, kLimit));
  ASSERT_TRUE(trailers);
  EXPECT_EQ(trailers->body, "vless://y");
  EXPECT_TRUE(trailers->headers.empty());
}

TEST(FetchApiText, BodyReadFailureIsTheClientsText) {
  ApiTestBed bed;
  FakeReply cut = FakeReply::with(200, "short");
  cut.content_length = 1000;
  bed.service(kPrimaryHost).on("GET", "/s/cut", cut);
  bed.service(kSecondaryHost).on("GET", "/s/cut", FakeReply::with(200, "whole"));
  auto api = bed.make_api_client();

  auto text = bed.run(api->fetch_api_text("/s/cut", 5s, 4096));

  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().find(kPrimary), std::string::npos);  // not an origin failure: the reply was accepted
  EXPECT_FALSE(text.error().empty());
  EXPECT_EQ(api->list_api_origins().front(), kPrimary);
}

TEST(IsApiHostUrl, OnlyTheListFormOnAnApiHost) {
  ApiTestBed bed;
  auto api = bed.make_api_client({"https://m1.zorv.test"});
  const std::string token = std::string(deployment::kShareTokenPrefix) + std::string(43, 'A');
  struct Case {
    const char* name;
    std::string url;
    bool want;
  };
  const std::string upper_primary = text::to_ascii_upper(kPrimaryHost);
  const Case cases[] = {
      {"built-in host", kPrimary + "/s/" + token, true},
      {"built-in host in upper case", "https://" + upper_primary + "/s/" + token, true},
      {"announced origin", "https://m1.zorv.test/s/" + token, true},
      {"announced origin in upper case", "https://M1.zorv.test/s/" + token, false},
      {"other host", "https://lists.zorv.test/s/" + token, false},
      {"built-in host, other path", kPrimary + "/client/x", false},
      {"with a query", kPrimary + "/s/" + token + "?x=1", false},
      {"trailing slash", kPrimary + "/s/" + token + "/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(api->is_api_host_url(c.url), c.want);
  }
}

}  // namespace
}  // namespace zorv::api
