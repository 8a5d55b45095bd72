/*
 * Checks that the telegram_proxies command keeps its stored list when the service replies with an
 * empty one, and what it answers when its argument is missing.
 */
#include "commands/telegram_commands.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "commands/testing/command_test_bed.hpp"

namespace zorv::commands {
namespace {

using testing::CommandTestBed;
using zorv::testing::FakeReply;

TEST(TelegramProxiesCommand, AnEmptyFirstReplyKeepsTheStoredList) {
  CommandTestBed bed;
  auto& service = bed.engine_bed().service(api::testing::kPrimaryHost);
  bed.engine_bed().refuse(api::testing::kSecondaryHost);
  service.on("GET", "/api/telegram-proxy?limit=12", FakeReply::with(200, R"({"items":[]})"));
  // This path would give a different list. The single request counted below shows that an empty
  // but successful first reply is final and this one is not tried.
  service.on("GET", "/telegram-proxy?limit=12",
             FakeReply::with(200, R"({"items":[{"link":"tg://proxy?server=b.example&port=1&secret=ee"}]})"));
  store::StoreData data;
  data.telegram_proxies = {{"Old", "tg://proxy?server=o.example&port=443&secret=ee00",
                            "https://t.me/proxy?server=o.example&port=443&secret=ee00"}};
  // At time 0 the stored list is old enough for the service to be asked even though `force` is
  // false.
  data.telegram_proxies_at = 0;  // long ago
  bed.start(data);

  EXPECT_EQ(bed.invoke("telegram_proxies", R"({"force":false})").json,
            R"([{"title":"Old","telegramUrl":"tg://proxy?server=o.example&port=443&secret=ee00",)"
            R"("webUrl":"https://t.me/proxy?server=o.example&port=443&secret=ee00"}])");
  ASSERT_EQ(service.requests().size(), 1u);
  // `force` has no default: leaving it out is an error that names the key.
  EXPECT_EQ(bed.invoke("telegram_proxies", "{}").json,
            "\"invalid args `force` for command `telegram_proxies`: command telegram_proxies missing required key "
            "force\"");
}

}  // namespace
}  // namespace zorv::commands
