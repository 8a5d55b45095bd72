#include "engine/account/telegram_proxies.hpp"

#include <gtest/gtest.h>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using namespace testing;

constexpr std::string_view kFirstPath = "/api/telegram-proxy?limit=12";
constexpr std::string_view kSecondPath = "/telegram-proxy?limit=12";
const std::string kListBody =
    R"({"items":[{"link":"tg://proxy?server=n.example&port=443&secret=ee99","node":{"name":"New"}}]})";
const store::TelegramProxy kNew{"New", "tg://proxy?server=n.example&port=443&secret=ee99",
                                "https://t.me/proxy?server=n.example&port=443&secret=ee99"};
const store::TelegramProxy kOld{"Old", "tg://proxy?server=o.example&port=443&secret=ee00",
                                "https://t.me/proxy?server=o.example&port=443&secret=ee00"};

store::StoreData stored_list(std::int64_t at) {
  store::StoreData data;
  data.telegram_proxies = {kOld};
  data.telegram_proxies_at = at;
  return data;
}

TEST(TelegramProxies, FreshStoredListNeedsNoRequest) {
  ServiceBed s;
  s.service.on("GET", std::string(kFirstPath), FakeReply::with(200, kListBody));
  const std::int64_t now = s.bed.clock().now_ms();
  auto engine = s.bed.make_engine(stored_list(now - 1'799'999));

  EXPECT_EQ(s.bed.run(load_telegram_proxies(*engine, false)), std::vector{kOld});
  EXPECT_TRUE(s.service.requests().empty());

  // Forced, or 30 minutes old: fetched, stored with the time, saved.
  EXPECT_EQ(s.bed.run(load_telegram_proxies(*engine, true)), std::vector{kNew});
  const store::StoreData saved = saved_store(*engine);
  EXPECT_EQ(saved.telegram_proxies, std::vector{kNew});
  EXPECT_EQ(saved.telegram_proxies_at, now);
}

TEST(TelegramProxies, FetchCases) {
  struct Case {
    std::string_view name;
    std::int64_t stored_age_ms;
    bool stored_empty;
    std::vector<std::pair<std::string_view, FakeReply>> replies;
    std::vector<store::TelegramProxy> want;
    std::size_t want_requests;
    bool want_stored_new;
  };
  const Case cases[] = {
      {"stale list, first path answers",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(200, kListBody)}},
       {kNew},
       1,
       true},
      {"empty stored list is always fetched",
       0,
       true,
       {{kFirstPath, FakeReply::with(200, kListBody)}},
       {kNew},
       1,
       true},
      {"first path 200 with no items: stored list, second path untried",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(200, R"({"items":[]})")}, {kSecondPath, FakeReply::with(200, kListBody)}},
       {kOld},
       1,
       false},
      {"first path 200 with a body that is no JSON: stored list, second path untried",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(200, "<html>busy</html>")}, {kSecondPath, FakeReply::with(200, kListBody)}},
       {kOld},
       1,
       false},
      {"first path 404 with a page, second answers",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(404, "<html>gone</html>")}, {kSecondPath, FakeReply::with(200, kListBody)}},
       {kNew},
       2,
       true},
      {"first path 404, second answers",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(404)}, {kSecondPath, FakeReply::with(200, kListBody)}},
       {kNew},
       2,
       true},
      {"both fail",
       1'800'000,
       false,
       {{kFirstPath, FakeReply::with(500)}, {kSecondPath, FakeReply::with(503)}},
       {kOld},
       2,
       false},
      {"nothing ever stored, service down", 0, true, {{kFirstPath, FakeReply::with(404)}}, {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    for (const auto& [path, reply] : c.replies) s.service.on("GET", std::string(path), reply);
    const std::int64_t stored_at = s.bed.clock().now_ms() - c.stored_age_ms;
    store::StoreData data = stored_list(stored_at);
    if (c.stored_empty) data.telegram_proxies.clear();
    auto engine = s.bed.make_engine(data);

    EXPECT_EQ(s.bed.run(load_telegram_proxies(*engine, false)), c.want);
    const auto requests = s.service.requests();
    EXPECT_EQ(requests.size(), c.want_requests);
    for (const auto& request : requests) EXPECT_FALSE(request.header("authorization").has_value());
    const auto [list, at] = engine->with_store([](const store::StoreState& state) {
      return std::pair{state.data.telegram_proxies, state.data.telegram_proxies_at};
    });
    if (c.want_stored_new) {
      EXPECT_EQ(list, std::vector{kNew});
      EXPECT_EQ(at, s.bed.clock().now_ms());
    } else {
      EXPECT_EQ(list, data.telegram_proxies);
      EXPECT_EQ(at, stored_at);  // the fetch time is not renewed
    }
  }
}

}  // namespace
}  // namespace zorv::engine
