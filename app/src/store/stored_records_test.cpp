/*
 * Checks the lookup, list removal and location operations on small stores built in memory. The two
 * builders set just the fields these operations look at and leave the others at their defaults.
 * Each table case fills a fresh StoreData, so no case sees the changes of another.
 */
#include "store/stored_records.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/store_test_support.hpp"

namespace zorv::store {
namespace {

using testing::ids_of;

ConfigRecord record(std::string id, std::optional<std::string> list_id = std::nullopt) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.server_list_id = std::move(list_id);
  return r;
}

ConfigRecord managed(std::string id, std::optional<std::string> location, RecordStatus status) {
  ConfigRecord r = record(std::move(id));
  r.origin = RecordOrigin::kZorvManaged;
  r.location_id = std::move(location);
  r.status = status;
  return r;
}

TEST(FindRecord, FirstExactMatchWins) {
  std::vector<ConfigRecord> records = {record("a"), record("b", "L1"), record("b", "L2")};
  const ConfigRecord* found = find_record(std::span<const ConfigRecord>(records), "b");
  ASSERT_NE(found, nullptr);
  // Two records share the id `b`; the list id shows that the first one was returned.
  EXPECT_EQ(found->server_list_id, "L1");
  EXPECT_EQ(find_record(std::span<const ConfigRecord>(records), "B"), nullptr);
  EXPECT_EQ(find_record(std::span<const ConfigRecord>(records), "b "), nullptr);
  // The mutable overload returns a pointer into the vector itself, so a change made through it
  // reaches the stored record.
  EXPECT_EQ(find_record(std::span<ConfigRecord>(records), "a"), &records[0]);
}

TEST(RemoveListRecords, DropsOnlyTheListAndRepairsAnImportedSelection) {
  struct Case {
    const char* name;
    Selection selection;
    Selection want;
  };
  // `shared` is the id of two records, one in L1 and one in no list. Removal drops the first, the
  // second still answers the lookup, and the selection stays. A location selection is not looked
  // up among the records, so it survives even when its id equals that of a removed record.
  const Case cases[] = {
      {"selected record of the list", Selection::imported("L1:b"), Selection::automatic()},
      {"selected record of another list", Selection::imported("L2:c"), Selection::imported("L2:c")},
      {"selected id shared with a kept record", Selection::imported("shared"), Selection::imported("shared")},
      {"selected location", Selection::location("42"), Selection::location("42")},
      {"selected location named like a gone record", Selection::location("L1:b"), Selection::location("L1:b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreData data;
    data.records = {record("a"),      record("L1:b", "L1"), record("L2:c", "L2"), record("shared", "L1"),
                    record("shared"), record("L1:d", "L1")};
    data.selection = c.selection;
    remove_list_records(data, "L1");
    EXPECT_EQ(ids_of(data), (std::vector<std::string>{"a", "L2:c", "shared"}));
    EXPECT_EQ(data.selection, c.want);
  }
}

TEST(LocationSwitchedOff, OnlyWhenCatalogueRecordsExistAndNoneIsActive) {
  struct Case {
    const char* name;
    std::vector<ConfigRecord> records;
    bool access_denied;
    bool want;
  };
  // A revoked record in location 7 that is not from the catalogue. Alone it must not make the
  // location count as switched off.
  ConfigRecord user_in_location = record("u");
  user_in_location.location_id = "7";
  user_in_location.status = RecordStatus::kRevoked;
  // The access-denied case holds a revoked catalogue record that would otherwise give true; the
  // denial is tested before any record. An active record in location 8 says nothing about location
  // 7.
  const Case cases[] = {
      {"no records", {}, false, false},
      {"only user records", {user_in_location}, false, false},
      {"all expired or revoked",
       {managed("a", "7", RecordStatus::kExpired), managed("b", "7", RecordStatus::kRevoked), user_in_location},
       false,
       true},
      {"one active",
       {managed("a", "7", RecordStatus::kExpired), managed("b", "7", RecordStatus::kActive)},
       false,
       false},
      {"active only in another location",
       {managed("a", "7", RecordStatus::kDisabled), managed("b", "8", RecordStatus::kActive)},
       false,
       true},
      {"no location on the record", {managed("a", std::nullopt, RecordStatus::kRevoked)}, false, false},
      {"access denied", {managed("a", "7", RecordStatus::kRevoked)}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreData data;
    data.records = c.records;
    data.managed_access_denied = c.access_denied;
    EXPECT_EQ(is_location_switched_off(data, "7"), c.want);
  }
}

}  // namespace
}  // namespace zorv::store
