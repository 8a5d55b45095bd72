/*
 * Drives both fetch routes against fake hosts and checks the parsed list, the headers sent and the
 * failure codes. Each test sets up its hosts on an ApiTestBed first, then makes the client from it
 * and runs the coroutines to their end. The recorded requests show what actually went out.
 */
#include "server_lists/list_fetch.hpp"

#include <gtest/gtest.h>

#include <string>

#include "api/api_test_support.hpp"
#include "server_lists/list_test_links.hpp"
#include "testing/api_test_bed.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::server_lists {
namespace {

using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;

TEST(FetchDirectList, AcceptHeaderOnlyAndTheListsCodes) {
  ApiTestBed bed;
  zorv::testing::FakeService& host = bed.service("lists.zorv.test");
  FakeReply list = FakeReply::with(200, testing::vless_lines(2));
  list.headers = {{"profile-title", "Mine"}};
  host.on("GET", "/sub", list);
  // The body is 10 bytes past the limit, yet the expected code is kInvalidLink: a large error page
  // must not hide what the status says.
  FakeReply gone = FakeReply::with(404, std::string(kListBodyLimitBytes + 10, 'x'));
  gone.chunk_bytes = 65536;
  host.on("GET", "/gone", gone);
  // One byte past the limit is enough for kTooLarge.
  host.on("GET", "/big", FakeReply::with(200, std::string(kListBodyLimitBytes + 1, 'x')));
  bed.refuse("down.zorv.test");
  auto api = bed.make_api_client();

  const ListResult fetched = bed.run(fetch_direct_list(*api, "https://lists.zorv.test/sub"));
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->entries.size(), 2u);
  EXPECT_EQ(fetched->title, "Mine");

  const zorv::testing::RecordedRequest sent = host.requests().front();
  EXPECT_EQ(sent.header("accept"), "text/plain, */*");
  EXPECT_TRUE(sent.header("user-agent"));
  EXPECT_TRUE(sent.header("host")) << "libcurl's own";
  EXPECT_FALSE(sent.header("x-device-id"));
  EXPECT_FALSE(sent.header("authorization"));
  // Checks the whole "x-" prefix, so a service header added later is caught too, not just the
  // device id.
  for (const auto& [name, value] : sent.headers) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(text::starts_with_ascii_ci(name, "x-")) << "no header of the service";
  }

  struct Case {
    const char* name;
    std::string url;
    ListCode want;
  };
  // The last row has a scheme but no host; it must come back as a code like a refused connection
  // does.
  const Case cases[] = {
      {"404 with a body over the limit", "https://lists.zorv.test/gone", ListCode::kInvalidLink},
      {"200 over the limit", "https://lists.zorv.test/big", ListCode::kTooLarge},
      {"refused", "https://down.zorv.test/sub", ListCode::kUnreachable},
      {"not an address", "https://", ListCode::kUnreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListResult result = bed.run(fetch_direct_list(*api, c.url));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
  }
}

// The share route is the opposite of the direct one: here the device id has to be sent.
TEST(FetchShareList, OverTheOriginsWithTheDeviceId) {
  ApiTestBed bed;
  zorv::testing::FakeService& primary = bed.service(api::testing::kPrimaryHost);
  // With the second origin refusing, the list can come from the primary alone.
  bed.refuse(api::testing::kSecondaryHost);
  const std::string token = std::string(deployment::kShareTokenPrefix) + std::string(43, 'q');
  primary.on("GET", "/s/" + token, FakeReply::with(200, testing::vless_lines(3)));
  auto api = bed.make_api_client();

  const ListResult fetched = bed.run(fetch_share_list(*api, token));
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->entries.size(), 3u);
  EXPECT_EQ(primary.requests().front().header("x-device-id"), std::string(zorv::testing::kTestDeviceId));

  // Nothing is registered under this token, so a 404 must pass through the origin handling as a
  // reply and not turn into kUnreachable.
  const ListResult missing = bed.run(fetch_share_list(*api, std::string(deployment::kShareTokenPrefix) + "nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ListCode::kInvalidLink) << "the fake answers 404 for what it does not know";
}

}  // namespace
}  // namespace zorv::server_lists
