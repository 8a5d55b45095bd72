#include "store/store_data.hpp"

#include <string>

#include <gtest/gtest.h>

#include "store/sample_store.hpp"
#include "store/store_test_support.hpp"

namespace zorv::store {
namespace {

using testing::nested;

constexpr std::string_view kEmptyStoreText =
    R"({"schema":1,"records":[],"catalogSyncedAt":null,"managedAccessDenied":false,"subscription":{"plan":null,)"
    R"("endsAt":null},"selection":{"mode":"auto"},"failureStreak":{"location":null,"count":0},"stats":{},)"
    R"("outbox":[],"activeSession":null,"apiOrigins":[],"apiOriginsUpdatedAt":null,"tokens":{},)"
    R"("trafficUsage":{"days":[],"sent":[],"meter":null},"attempts":[],"appSplit":{"enabled":false,"apps":[],)"
    R"("onboarding":null},"routes":{},"routesUpdatedAt":null,"backgrounds":[],"backgroundsUpdatedAt":null,)"
    R"("support":{"messages":[],"readUpToId":0,"refreshedAt":null,"loadFailed":false},"telegramProxies":[],)"
    R"("telegramProxiesAt":null,"referral":null,"serverLists":[],"selectionPolicy":null,"selectionPolicyAt":null,)"
    R"("selectionHints":{},"selectionHintAt":{},"hysteria2First":[],"hysteria2FirstAt":null,)"
    R"("hysteria2FirstNetwork":null,"siteMarks":{},"switchTimes":[],"authRejectedUntil":{}})";

std::string saved_text(StoreData data) {
  data.schema = 1;
  return serialize_store_data(data);
}

TEST(StoreDataForm, EmptyStoreIsWrittenInFull) {
  EXPECT_EQ(kEmptyStoreText.size(), 866u);
  EXPECT_EQ(saved_text(StoreData{}), kEmptyStoreText);
}

TEST(StoreDataForm, DocumentsThatReadAsTheEmptyStore) {
  struct Case {
    std::string_view name, text;
  };
  const Case cases[] = {
      {"empty object", "{}"},
      {"empty array", "[]"},
      {"unknown key", R"({"legacy":{"deep":[1,2,{"x":null}]}})"},
      {"white space after", "{}\n  \r\t"},
      {"nulls in optional fields", R"({"referral":null,"activeSession":null,"catalogSyncedAt":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = deserialize_store_data(c.text);
    ASSERT_TRUE(data.ok()) << data.error().detail;
    EXPECT_EQ(*data, StoreData{});
  }
  auto seven = deserialize_store_data(R"({"schema":7})");
  ASSERT_TRUE(seven.ok());
  EXPECT_EQ(seven->schema, 7u);
  EXPECT_EQ(saved_text(*seven), kEmptyStoreText);
}

TEST(StoreDataForm, OneFaultAnywhereFailsTheWholeFile) {
  const std::string record =
      R"({"configId":"c","origin":"USER_IMPORTED","managementPolicy":"LOCAL_MANAGED","protocol":"XRAY",)"
      R"("transport":"XRAY","displayName":"d","encryptedPayload":"p","payloadFormat":"f","selectionPolicy":"AUTO",)"
      R"("status":"ACTIVE","serverPriority":0,"createdAt":1,"updatedAt":2,"revision":4294967296})";
  const std::string deep_policy_128 = R"({"selectionPolicy":)" + nested("[", "]", 127, "") + "}";
  std::string thirty_six = "[0";
  for (int i = 1; i < 36; ++i) thirty_six += ",null";
  thirty_six += "]";
  struct Case {
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {"records twice", R"({"records":[],"records":[]})"},
      {"records null", R"({"records":null})"},
      {"catalogSyncedAt 1.5", R"({"catalogSyncedAt":1.5})"},
      {"revision beyond u32", R"({"records":[)" + record + "]}"},
      {"protocols key xray",
       R"({"stats":{"n":{"configs":{},"protocols":{"xray":[0,0,0,0,null,null]},"locations":{}}}})"},
      {"trailing x", "{} x"},
      {"successes -1",
       R"({"stats":{"n":{"configs":{"c":[-1,0,0,null,null,null,null]},"protocols":{},"locations":{}}}})"},
      {"array of 36", thirty_six},
      {"selection [auto]", R"({"selection":["auto"]})"},
      {"telegram proxy without webUrl", R"({"telegramProxies":[{"title":"t","telegramUrl":"u"}]})"},
      {"active session of 8", R"({"activeSession":["s","a","c","n","WIFI",1,1,null]})"},
      {"selection policy 128 levels", deep_policy_128},
      {"not JSON", "{"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(deserialize_store_data(c.text).ok());
  }
}

TEST(StoreDataForm, FieldsThatReadAndWriteBack) {
  auto three = deserialize_store_data(R"([3,[],5])");
  ASSERT_TRUE(three.ok()) << three.error().detail;
  EXPECT_EQ(three->schema, 3u);
  EXPECT_EQ(three->catalog_synced_at, 5);

  auto data = deserialize_store_data(
      R"({"switchTimes":[-5,0,42],"trafficUsage":{"days":[["d",18446744073709551615]]},)"
      R"("selection":{"id":"42","mode":"location"},"activeSession":["s","a","c","n","WIFI",1,1,null,2],)"
      R"("support":{"messages":[[1,"S","K","x",null,"t"]]},)"
      R"("stats":{"n":{"configs":{"c":{"successes":1,"failures":0,"consecutiveFailures":0,"ewmaConnectMs":812}},)"
      R"("protocols":{"XRAY":[0,0,0,4294967296,null,null]},"locations":{}}}})");
  ASSERT_TRUE(data.ok()) << data.error().detail;
  const std::string text = saved_text(*data);
  for (std::string_view want :
       {R"("switchTimes":[-5,0,42])", R"({"day":"d","bytes":18446744073709551615})",
        R"("selection":{"mode":"location","id":"42"})", R"("firstTrafficMs":null)", R"("ewmaConnectMs":812.0)",
        R"("suppressionLevel":4294967296)", R"("reportId":null,"createdAt":"t","readAt":null)"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want;
  }
}

TEST(StoreDataForm, DepthLimitAndSkippedDepth) {
  // The top-level object is level 1, so the policy value may add 126 levels.
  const std::string policy_127 = R"({"selectionPolicy":)" + nested("[", "]", 126, "") + "}";
  auto read = deserialize_store_data(policy_127);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  EXPECT_NE(saved_text(*read).find(nested("[", "]", 126, "")), std::string::npos);
  EXPECT_TRUE(deserialize_store_data(R"({"x":)" + nested("[", "]", 200, "") + "}").ok());
  // Skipping never recurses: a million levels under an undeclared key load (run under ASan too).
  EXPECT_TRUE(deserialize_store_data(R"({"x":)" + nested(R"({"a":)", "}", 1'000'000, "0") + R"(,"schema":2})").ok());
  EXPECT_TRUE(deserialize_store_data(R"({"records":[],"legacy":)" + nested("[", "]", 1'000'000, "") + "}").ok());
}

TEST(StoreDataForm, AFreeFormValueTooDeepToReadBackIsSavedAsNull) {
  StoreData data;
  data.selection_policy = nlohmann::json::parse(nested("[", "]", 127, ""));  // level 128 inside the store
  data.outbox.push_back(nlohmann::json::parse(nested("[", "]", 125, "")));   // level 127: kept
  auto read = deserialize_store_data(saved_text(data));
  ASSERT_TRUE(read.ok()) << read.error().detail;
  EXPECT_FALSE(read->selection_policy.has_value());
  EXPECT_EQ(read->outbox, data.outbox);
}

TEST(StoreDataForm, FullStoreRoundTrips) {
  const StoreData full = sample::full_store(25, 250, 4);
  const std::string text = serialize_store_data(full);
  auto read = deserialize_store_data(text);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  EXPECT_TRUE(*read == full);
  EXPECT_EQ(serialize_store_data(*read), text);
  // The positional form of the whole store reads to the same value.
  auto as_json = nlohmann::json::parse(text);
  nlohmann::json positional = nlohmann::json::array();
  for (const char* key : {"schema", "records", "catalogSyncedAt", "managedAccessDenied", "subscription"}) {
    positional.push_back(as_json[key]);
  }
  auto partial = deserialize_store_data(positional.dump());
  ASSERT_TRUE(partial.ok()) << partial.error().detail;
  EXPECT_EQ(partial->records, full.records);
  EXPECT_EQ(partial->subscription, full.subscription);
  EXPECT_TRUE(partial->stats.empty());
}

}  // namespace
}  // namespace zorv::store
