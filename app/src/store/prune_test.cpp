#include "store/prune.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/sealed_test_support.hpp"
#include "store/store_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

using testing::ids_of;
using testing::test_key;
using testing::user_record;

class PruneTest : public ::testing::Test {
 protected:
  const VaultKey key_ = test_key(1);
  zorv::testing::TempRoot root_;

  // Writes the records as store.json and loads it back, as start-up does.
  StoreState stored(std::vector<ConfigRecord> records) {
    StoreState state = load_store(root_.path());
    state.data.records = std::move(records);
    state.data.catalog_synced_at = 1'700'000'000'000;
    EXPECT_TRUE(save_store(state).ok());
    return load_store(root_.path());
  }
  std::string file_text(std::string_view name) const {
    auto text = read_store_file(root_ / name);
    return text ? *text : "<none>";
  }
};

TEST_F(PruneTest, EveryRecordSharingAFailingIdGoesAndTheStoreIsSaved) {
  ConfigRecord broken = user_record(key_, "shared");
  broken.encrypted_payload = user_record(test_key(2), "shared").encrypted_payload;  // another key's seal
  StoreState state = stored({user_record(key_, "a"), user_record(key_, "shared"), user_record(key_, "b"), broken});

  prune_unopenable_records(state, key_);

  EXPECT_EQ(ids_of(state.data), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(state.data.catalog_synced_at, std::nullopt);
  const StoreData on_disk = load_store(root_.path()).data;
  EXPECT_EQ(ids_of(on_disk), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(on_disk.catalog_synced_at, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(root_ / "store.json.bak"));
}

TEST_F(PruneTest, AnyReasonOfFailureDrops) {
  struct Case {
    const char* name;
    std::string encrypted_payload;
  };
  const Case cases[] = {
      {"not base64", "QUJ"},
      {"envelope too short", "AQID"},
      {"not JSON", testing::seal_text(key_, "not json", "x|USER_IMPORTED|imported-connect-v1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord bad = user_record(key_, "x");
    bad.encrypted_payload = c.encrypted_payload;
    StoreState state = stored({user_record(key_, "a"), bad});
    prune_unopenable_records(state, key_);
    EXPECT_EQ(ids_of(state.data), std::vector<std::string>{"a"});
  }
}

TEST_F(PruneTest, NothingWrittenWhenEveryPayloadOpens) {
  StoreState state = stored({user_record(key_, "a"), user_record(key_, "b")});
  std::filesystem::remove(state.path);

  prune_unopenable_records(state, key_);

  EXPECT_EQ(ids_of(state.data), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(state.data.catalog_synced_at, 1'700'000'000'000);
  EXPECT_FALSE(std::filesystem::exists(state.path));
  EXPECT_FALSE(std::filesystem::exists(root_ / "store.json.bak"));
}

// A replaced vault key makes every payload fail: the file as it was is kept beside the store.
TEST_F(PruneTest, KeepsACopyBeforeDroppingEveryRecord) {
  StoreState state = stored({user_record(key_, "a"), user_record(key_, "b")});
  const std::string before = file_text("store.json");

  prune_unopenable_records(state, test_key(9));

  EXPECT_TRUE(state.data.records.empty());
  EXPECT_EQ(file_text("store.json.bak"), before);
  EXPECT_TRUE(load_store(root_.path()).data.records.empty());

  // Only the latest copy is kept.
  state = stored({user_record(key_, "c")});
  const std::string second = file_text("store.json");
  prune_unopenable_records(state, test_key(9));
  EXPECT_EQ(file_text("store.json.bak"), second);
}

TEST_F(PruneTest, KeepsACopyWhenTheKeyIsNewEvenIfSomeRecordsSurvive) {
  ConfigRecord bad = user_record(key_, "x");
  bad.encrypted_payload = "QUJ";
  StoreState state = stored({user_record(key_, "a"), bad});
  const std::string before = file_text("store.json");

  VaultKey new_key = key_;
  new_key.made_this_start = true;
  prune_unopenable_records(state, new_key);
  EXPECT_EQ(ids_of(state.data), std::vector<std::string>{"a"});
  EXPECT_EQ(file_text("store.json.bak"), before);
}

}  // namespace
}  // namespace zorv::store
