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
using namespace testing;
using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;
using zorv::testing::FakeService;

// The header names the client chose, in order: without libcurl's own (capitalised) ones.
std::vector<std::string> our_header_names(const zorv::testing::RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) {
    if (name != "Host" && name != "User-Agent" && name != "Accept" && name != "Content-Length") names.push_back(name);
  }
  return names;
}

TEST(ApiRequest, SendsHeadersInTheirOrder) {
  ApiTestBed bed;
  bed.write_os_release("ID=debian\nVERSION_ID=\"12\"\n");
  FakeService& service = bed.service(kPrimaryHost);
  service.on("POST", "/client/usage", FakeReply::with(200, "{}"));
  service.on("GET", "/s/list", FakeReply::with(200, "text"));
  auto api = bed.make_api_client();
  ApiRequest post = request(HttpMethod::kPost, "/client/usage");
  post.token = "tok";
  post.body = nlohmann::json{{"b", 1}, {"a", 2}};

  ASSERT_TRUE(bed.run(api->api_request(post)));
  ASSERT_TRUE(bed.run(api->fetch_api_text("/s/list", 5s, 1024)));

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::vector<std::string> client = {"X-Client-Platform", "X-Client-App-Version", "X-Client-App-Build",
                                           "X-Client-Distribution-Channel", "X-Client-OS-Version"};
  std::vector<std::string> want_post = {"x-device-id"};
  want_post.insert(want_post.end(), client.begin(), client.end());
  want_post.insert(want_post.end(), {"authorization", "content-type"});
  EXPECT_EQ(our_header_names(requests[0]), want_post);
  EXPECT_EQ(requests[0].header("x-device-id"), zorv::testing::kTestDeviceId);
  EXPECT_EQ(requests[0].header("X-Client-Platform"), "linux");
  EXPECT_EQ(requests[0].header("X-Client-App-Version"), "0.3.0");
  EXPECT_EQ(requests[0].header("X-Client-App-Build"), "2");
  EXPECT_EQ(requests[0].header("X-Client-Distribution-Channel"), "direct");
  EXPECT_EQ(requests[0].header("X-Client-OS-Version"), "12");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "ZorvVPN-Linux/0.3.0");
  EXPECT_EQ(requests[0].body, R"({"a":2,"b":1})");

  std::vector<std::string> want_text = {"accept", "x-device-id"};
  want_text.insert(want_text.end(), client.begin(), client.end());
  EXPECT_EQ(our_header_names(requests[1]), want_text);
  EXPECT_EQ(requests[1].header("accept"), "text/plain, */*");
}

TEST(ApiRequest, RenewalCarriesAnEmptyObjectAndNoBearer) {
  ApiTestBed bed;
  bed.service(kPrimaryHost).on("POST", "/auth/renewal", FakeReply::with(200, "{}"));
  auto api = bed.make_api_client();
  ApiRequest renewal = request(HttpMethod::kPost, "/auth/renewal");
  renewal.body = nlohmann::json::object();

  ASSERT_TRUE(bed.run(api->api_request(renewal)));

  const auto recorded = bed.service(kPrimaryHost).requests().at(0);
  EXPECT_EQ(recorded.body, "{}");
  EXPECT_EQ(recorded.header("authorization"), std::nullopt);
}

TEST(ClientHeaders, OsVersionOnlyForAPlainDottedNumber) {
  struct Case {
    const char* name;
    const char* os_release;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"quoted number", "ID=debian\nVERSION_ID=\"12\"\n", "12"},
      {"dotted", "VERSION_ID=22.04\n", "22.04"},
      {"letter", "VERSION_ID=\"22.04a\"\n", std::nullopt},
      {"empty", "VERSION_ID=\"\"\n", std::nullopt},
      {"no such line", "ID=arch\n", std::nullopt},
      {"only the first line counts", "VERSION_ID=rolling\nVERSION_ID=1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.write_os_release(c.os_release);
    const auto headers = client_headers(bed.paths().os_release);
    EXPECT_EQ(find_header(headers, "X-Client-OS-Version"), c.want);
    EXPECT_EQ(headers.size(), c.want ? 5u : 4u);
  }
  ApiTestBed bed;  // no file at all
  EXPECT_EQ(client_headers(bed.paths().os_release).size(), 4u);
}

}  // namespace
}  // namespace zorv::api
