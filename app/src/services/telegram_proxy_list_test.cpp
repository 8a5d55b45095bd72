#include "services/telegram_proxy_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/account_answers.hpp"

namespace zorv::services {
namespace {

std::string item(std::string_view link, std::string_view node = "") {
  std::string out = R"({"link":")" + std::string(link) + "\"";
  if (!node.empty()) out += R"(,"node":)" + std::string(node);
  return out + "}";
}

std::vector<store::TelegramProxy> read_proxies(std::string_view items) {
  return read_telegram_proxies(nlohmann::json::parse(R"({"items":[)" + std::string(items) + "]}"));
}

constexpr std::string_view kLinkA = "tg://proxy?server=a.example&port=443&secret=ee01";
constexpr std::string_view kLinkB = "https://t.me/proxy?secret=ee02&port=8443&server=b.example&utm=x";

TEST(TelegramProxyList, ReadsUsableItemsInOrder) {
  const auto proxies = read_proxies(item(kLinkA, R"({"displayName":"Amsterdam","name":"ams-1"})") + "," +
                                    item(kLinkB, R"({"displayName":7,"name":"Berlin"})"));
  ASSERT_EQ(proxies.size(), 2u);
  EXPECT_EQ(proxies[0], (store::TelegramProxy{"Amsterdam", std::string(kLinkA),
                                              "https://t.me/proxy?server=a.example&port=443&secret=ee01"}));
  EXPECT_EQ(proxies[1], (store::TelegramProxy{"Berlin", "tg://proxy?server=b.example&port=8443&secret=ee02",
                                              "https://t.me/proxy?server=b.example&port=8443&secret=ee02"}));
  EXPECT_EQ(write_telegram_proxies({proxies[0]}),
            R"([{"title":"Amsterdam","telegramUrl":"tg://proxy?server=a.example&port=443&secret=ee01",)"
            R"("webUrl":"https://t.me/proxy?server=a.example&port=443&secret=ee01"}])");
}

TEST(TelegramProxyList, Titles) {
  struct Case {
    std::string_view name;
    std::string node, want;
  };
  const std::string long_node = R"({"displayName":")" + std::string(66, 'y') + "\u00e9\"}";
  const Case cases[] = {
      {"no node", "", "Telegram proxy"},
      {"empty display name counts", R"({"displayName":"","name":"n"})", ""},
      {"name when display name is not text", R"({"displayName":null,"name":"n"})", "n"},
      {"neither", R"({"displayName":1,"name":2})", "Telegram proxy"},
      {"node not an object", R"("node")", "Telegram proxy"},
      {"kept untrimmed", R"({"name":"  Oslo  "})", "  Oslo  "},
      {"cut to 64 characters", long_node, std::string(64, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto proxies = read_proxies(item(kLinkA, c.node));
    ASSERT_EQ(proxies.size(), 1u);
    EXPECT_EQ(proxies[0].title, c.want);
  }
  const auto accented = read_proxies(item(kLinkA, R"({"name":")" + std::string(63, 'z') + "éé\"}"));
  EXPECT_EQ(accented[0].title, std::string(63, 'z') + "é");  // characters, not bytes
}

TEST(TelegramProxyList, SkipsWhatDoesNotRead) {
  const std::string items = std::string(R"(1,"x",{"node":{}},{"link":5},)") + item("mtproto://proxy?server=a") + "," +
                            item("tg://proxy?server=a.example&port=443") + "," + item(kLinkA) + "," +
                            // the same proxy with other parameters: the first wins
                            item("tg://proxy?server=a.example&port=443&secret=ee01&x=y", R"({"name":"dup"})");
  const auto proxies = read_proxies(items);
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies[0].title, "Telegram proxy");

  for (std::string_view body : {"[]", "null", R"({"items":{}})", R"({"list":[]})"}) {
    SCOPED_TRACE(body);
    EXPECT_TRUE(read_telegram_proxies(nlohmann::json::parse(body)).empty());
  }
}

TEST(TelegramProxyList, Freshness) {
  const std::vector<store::TelegramProxy> one{{"t", "tg://x", "https://x"}};
  struct Case {
    std::string_view name;
    bool has_list;
    std::optional<std::int64_t> at;
    std::int64_t now;
    bool want;
  };
  const Case cases[] = {
      {"just fetched", true, 1'000'000, 1'000'000, true},
      {"one ms before the limit", true, 0, 1'799'999, true},
      {"at the limit", true, 0, 1'800'000, false},
      {"fetched in the future", true, 5'000'000, 1'000, true},
      {"empty list", false, 1'000, 1'000, false},
      {"never fetched", true, std::nullopt, 1'000, false},
      {"far past overflow", true, INT64_MIN, INT64_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_proxy_list_fresh(c.has_list ? one : std::vector<store::TelegramProxy>{}, c.at, c.now), c.want);
  }
}

}  // namespace
}  // namespace zorv::services
