/*
 * Exercises the reply check, the merge and the revocation directly on vectors of records, without
 * an engine or a store. Stored records are built by the same builder the merge uses, only with an
 * earlier time, so a test can tell from the times whether a record was kept, replaced or added.
 * Records that must stay are compared as a whole, which also catches a change to a single field.
 */
#include "engine/refresh/catalog_merge.hpp"

#include <gtest/gtest.h>

#include "engine/refresh/catalog_test_items.hpp"
#include "store/catalog_record.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;

constexpr std::int64_t kEarlier = 1'600'000'000'000;
constexpr std::int64_t kNow = 1'700'000'000'000;

// The same bytes on each call, so the stored records and the merged items are built with one key.
store::VaultKey key() {
  store::VaultKey k;
  k.bytes.fill(9);
  return k;
}

json item(std::string_view id, std::uint32_t revision, std::string_view node = "1042") {
  return testing::catalog_item(id, revision, node);
}

ConfigRecord stored(std::string_view id, std::uint32_t revision) {
  auto built = store::build_catalog_record(key(), item(id, revision), kEarlier);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a record. The next line then falls back to an empty record instead of reading a
  // failed result.
  EXPECT_TRUE(built.ok());
  ConfigRecord r = built.ok() ? *built : ConfigRecord{};
  // Differs from the creation time by 5 ms, so a merge that mixed up the two fields would show.
  r.last_used_at = kEarlier + 5;
  return r;
}

// Each refused body departs from the accepted one in a single point, apart from the array, which
// fails at the first check because it has no members. The number 2.0 is refused although it equals
// 2, since the version must be a JSON integer.
TEST(CheckCatalogReply, FirstFailingCheckNamesItself) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"complete", R"({"schemaVersion":2,"syncMode":"UPSERT_ONLY","complete":true,"items":[]})", std::nullopt},
      {"null cursor", R"({"schemaVersion":2,"syncMode":"UPSERT_ONLY","complete":true,"nextCursor":null,"items":[]})",
       std::nullopt},
      {"not an object", "[]", "INVALID_SNAPSHOT:schemaVersion"},
      {"schema 1", R"({"schemaVersion":1,"syncMode":"UPSERT_ONLY","complete":true,"items":[]})",
       "INVALID_SNAPSHOT:schemaVersion"},
      {"schema 2.0", R"({"schemaVersion":2.0,"syncMode":"UPSERT_ONLY","complete":true,"items":[]})",
       "INVALID_SNAPSHOT:schemaVersion"},
      {"full sync", R"({"schemaVersion":2,"syncMode":"FULL","complete":true,"items":[]})", "INVALID_SNAPSHOT:syncMode"},
      {"incomplete", R"({"schemaVersion":2,"syncMode":"UPSERT_ONLY","complete":false,"items":[]})",
       "INVALID_SNAPSHOT:incomplete"},
      {"more pages", R"({"schemaVersion":2,"syncMode":"UPSERT_ONLY","complete":true,"nextCursor":"p2","items":[]})",
       "INVALID_SNAPSHOT:incomplete"},
      {"items missing", R"({"schemaVersion":2,"syncMode":"UPSERT_ONLY","complete":true})", "INVALID_SNAPSHOT:items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_catalog_reply(json::parse(c.body)), c.want);
  }
}

TEST(MergeCatalogRecords, WhoWins) {
  ConfigRecord newer = stored("zorv-v1:XRAY:1:0", 5);
  ConfigRecord same = stored("zorv-v1:XRAY:2:0", 5);
  ConfigRecord users = stored("zorv-v1:XRAY:3:0", 1);
  users.origin = RecordOrigin::kUserImported;
  ConfigRecord future = stored("zorv-v1:XRAY:4:0", 1);
  future.received_at = kNow + 1;
  std::vector<ConfigRecord> records = {newer, same, users, future};

  // Against the stored revisions 5, 5, 1 and 1, the items bring 3, 5, 9 and 9. Only the second
  // replaces its record: the third meets a user's record and the fourth one received 1 ms after
  // now, where a higher revision does not help. The fifth id is new and lands at index 4.
  const json items = json::array({item("zorv-v1:XRAY:1:0", 3), item("zorv-v1:XRAY:2:0", 5), item("zorv-v1:XRAY:3:0", 9),
                                  item("zorv-v1:XRAY:4:0", 9), item("zorv-v1:XRAY:5:0", 1)});
  ASSERT_EQ(merge_catalog_records(records, items, key(), kNow), std::nullopt);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], newer);                // revision 3 does not replace 5
  EXPECT_EQ(records[1].received_at, kNow);     // 5 replaces 5 ...
  EXPECT_EQ(records[1].created_at, kEarlier);  // ... and keeps its creation and last use
  EXPECT_EQ(records[1].last_used_at, kEarlier + 5);
  EXPECT_EQ(records[2], users);
  EXPECT_EQ(records[3], future);
  EXPECT_EQ(records[4].config_id, "zorv-v1:XRAY:5:0");
  EXPECT_EQ(records[4].created_at, kNow);
}

// The valid item comes before the bad one, so the failure is met after a record was already
// appended. The vector is reused afterwards only because nothing but the returned code is
// compared.
TEST(MergeCatalogRecords, ABadItemNamesItsField) {
  std::vector<ConfigRecord> records;
  json bad = item("zorv-v1:XRAY:1:0", 1);
  bad.erase("serverConfigId");
  EXPECT_EQ(merge_catalog_records(records, json::array({item("zorv-v1:XRAY:2:0", 1), bad}), key(), kNow),
            "INVALID_SNAPSHOT:serverConfigId");
  bad = item("zorv-v1:XRAY:1:0", 1, "01x");
  EXPECT_EQ(merge_catalog_records(records, json::array({bad}), key(), kNow), "INVALID_SNAPSHOT:nodeId");
}

// Every record but `listed` is absent from the reply, and each of the last four fails exactly one
// condition for revocation, so only `missing` may change.
TEST(RevokeMissingRecords, OnlyActiveManagedListLessRecords) {
  ConfigRecord listed = stored("zorv-v1:XRAY:1:0", 1);
  ConfigRecord missing = stored("zorv-v1:XRAY:2:0", 1);
  ConfigRecord expired = stored("zorv-v1:XRAY:3:0", 1);
  expired.status = RecordStatus::kExpired;
  ConfigRecord of_list = stored("zorv-v1:XRAY:4:0", 1);
  of_list.server_list_id = "list:a";
  ConfigRecord users = stored("zorv-v1:XRAY:5:0", 1);
  users.origin = RecordOrigin::kUserImported;
  ConfigRecord future = stored("zorv-v1:XRAY:6:0", 1);
  future.received_at = kNow + 1;
  std::vector<ConfigRecord> records = {listed, missing, expired, of_list, users, future};

  // The plain string has no id to read; it must be passed over without ending the walk or
  // protecting a record.
  revoke_missing_records(records, json::array({item("zorv-v1:XRAY:1:0", 1), json("not an item")}), kNow);
  EXPECT_EQ(records[0], listed);
  EXPECT_EQ(records[1].status, RecordStatus::kRevoked);
  EXPECT_EQ(records[1].invalid_reason, "NOT_IN_CATALOG");
  EXPECT_EQ(records[2], expired);
  EXPECT_EQ(records[3], of_list);
  EXPECT_EQ(records[4], users);
  EXPECT_EQ(records[5], future);
}

}  // namespace
}  // namespace zorv::engine
