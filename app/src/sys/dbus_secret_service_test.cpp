#include "sys/dbus_secret_service.hpp"

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sys/testing/secret_service_test_bus.hpp"
#include "testing/temp_root.hpp"

namespace zorv::sys {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

const SecretEntryRef kEntry{"Zorv VPN", "config-vault-v1", "default", "Zorv VPN vault key"};

json item(std::string secret, bool locked = false, std::string content_type = "text/plain",
          std::string username = "config-vault-v1") {
  return {{"attributes", {{"service", "Zorv VPN"}, {"username", username}, {"target", "default"}}},
          {"secret", secret},
          {"content_type", content_type},
          {"locked", locked}};
}

class DbusSecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.failure().empty()) GTEST_SKIP() << "no private bus: " << bus_.failure();
  }
  void start(const json& config) { ASSERT_TRUE(bus_.start_provider(config)) << "test provider did not start"; }
  DbusSecretService client(milliseconds prompt_timeout = milliseconds{5000}) {
    return DbusSecretService{{bus_.address(), milliseconds{3000}, prompt_timeout}};
  }

  testing::SecretServiceTestBus bus_;
};

TEST_F(DbusSecretServiceTest, NoBusOrNoProviderFailsFastAtOpen) {
  // Long call time-outs: failing well inside them shows that nothing waited for one.
  zorv::testing::TempRoot root;
  const auto started = std::chrono::steady_clock::now();
  DbusSecretService no_bus{{"unix:path=" + (root / "none").string(), milliseconds{30000}, milliseconds{30000}}};
  EXPECT_FALSE(no_bus.open_entry(kEntry).ok());
  DbusSecretService no_provider{{bus_.address(), milliseconds{30000}, milliseconds{30000}}};
  EXPECT_FALSE(no_provider.open_entry(kEntry).ok());
  EXPECT_EQ(no_provider.read_secret().status, SecretReadStatus::kFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

TEST_F(DbusSecretServiceTest, ReadsTheOneMatchingItemOrReportsWhyNot) {
  struct Case {
    const char* name;
    json config;
    SecretReadStatus want;
    const char* want_text;
    const char* want_detail = "";
  };
  const Case cases[] = {
      {"no item", {{"items", json::array()}}, SecretReadStatus::kNoEntry, ""},
      {"other user only",
       {{"items", {item("x", false, "text/plain", "someone-else")}}},
       SecretReadStatus::kNoEntry,
       ""},
      {"item with text", {{"items", {item(" key text\n")}}}, SecretReadStatus::kFound, " key text\n"},
      {"text with charset",
       {{"items", {item("abc", false, "text/plain; charset=utf8")}}},
       SecretReadStatus::kFound,
       "abc"},
      {"locked, prompt completed",
       {{"items", {item("abc", true)}}, {"prompt", "complete"}},
       SecretReadStatus::kFound,
       "abc"},
      {"locked, prompt dismissed",
       {{"items", {item("abc", true)}}, {"prompt", "dismiss"}},
       SecretReadStatus::kFailed,
       "",
       "prompt dismissed"},
      {"two matching items",
       {{"items", {item("a"), item("b")}}},
       SecretReadStatus::kFailed,
       "",
       "several matching items"},
      {"one locked, one not",
       {{"items", {item("a"), item("b", true)}}},
       SecretReadStatus::kFailed,
       "",
       "several matching items"},
      {"not a text type",
       {{"items", {item("abc", false, "application/octet-stream")}}},
       SecretReadStatus::kFailed,
       "",
       "secret is not text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.config);
    DbusSecretService secrets = client();
    ASSERT_TRUE(secrets.open_entry(kEntry).ok());
    SecretRead read = secrets.read_secret();
    EXPECT_EQ(read.status, c.want) << read.detail;
    EXPECT_EQ(read.text, c.want_text);
    EXPECT_EQ(read.detail, c.want_detail);
  }
}

TEST_F(DbusSecretServiceTest, UnansweredPromptEndsAtItsTimeLimit) {
  start({{"items", {item("abc", true)}}, {"prompt", "never"}});
  DbusSecretService secrets = client(milliseconds{300});
  ASSERT_TRUE(secrets.open_entry(kEntry).ok());
  const auto started = std::chrono::steady_clock::now();
  SecretRead read = secrets.read_secret();
  EXPECT_EQ(read.status, SecretReadStatus::kFailed);
  EXPECT_EQ(read.detail, "prompt timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

TEST_F(DbusSecretServiceTest, StoreCreatesThenReplacesOneTextItem) {
  start({{"items", json::array()}});
  DbusSecretService secrets = client();
  ASSERT_TRUE(secrets.open_entry(kEntry).ok());
  ASSERT_TRUE(secrets.store_secret("first").ok());
  ASSERT_TRUE(secrets.store_secret("second").ok());

  SecretRead read = secrets.read_secret();
  EXPECT_EQ(read.status, SecretReadStatus::kFound) << read.detail;
  EXPECT_EQ(read.text, "second");
  const json items = bus_.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["attributes"],
            json({{"service", "Zorv VPN"}, {"username", "config-vault-v1"}, {"target", "default"}}));
  EXPECT_EQ(items[0]["content_type"], "text/plain");
  EXPECT_EQ(items[0]["label"], "Zorv VPN vault key");
}

TEST_F(DbusSecretServiceTest, StoreThroughACreatePrompt) {
  start({{"items", json::array()}, {"create_prompt", true}});
  DbusSecretService secrets = client();
  ASSERT_TRUE(secrets.open_entry(kEntry).ok());
  Status stored = secrets.store_secret("value");
  ASSERT_TRUE(stored.ok()) << stored.error().detail;
  EXPECT_EQ(secrets.read_secret().text, "value");
}

TEST_F(DbusSecretServiceTest, StoreFailures) {
  struct Case {
    const char* name;
    json config;
  };
  const Case cases[] = {
      {"CreateItem error", {{"items", json::array()}, {"create_error", true}}},
      {"no default collection", {{"items", json::array()}, {"no_default_alias", true}}},
      {"create prompt dismissed", {{"items", json::array()}, {"create_prompt", true}, {"prompt", "dismiss"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.config);
    DbusSecretService secrets = client();
    ASSERT_TRUE(secrets.open_entry(kEntry).ok());
    EXPECT_FALSE(secrets.store_secret("value").ok());
    EXPECT_TRUE(bus_.items().empty());
  }
}

}  // namespace
}  // namespace zorv::sys
