/*
 * Adds, refreshes and deletes server lists on a test-bed engine with a fixed clock. The fetch is
 * replaced by lists built from numbered share links, so overlapping number ranges stand for a list
 * whose content changed between fetches. Results are checked in the saved store or, after a
 * blocked save, in the engine's memory.
 */
#include "engine/configs/server_list_changes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/configs/config_change_code.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "engine/service_test_support.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "import/import_config.hpp"
#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"
#include "store/server_list_link.hpp"

namespace zorv::engine {
namespace {

using testing::kNowMs;

constexpr std::string_view kLink = "https://lists.example/sub";
// The first 16 hex digits of SHA-256("https://lists.example/sub").
constexpr std::string_view kLinkId = "list:611c85e9e10f0e0e";

// Both ends are included: fetched(1, 3) has three entries, and fetched(1, 0) has none but still
// carries a title and a skipped count.
store::ParsedServerList fetched(int first, int last) {
  store::ParsedServerList list;
  list.title = "My list";
  list.skipped = 1;
  for (int n = first; n <= last; ++n) list.entries.push_back(*importer::import_config(testing::trojan_link(n)));
  return list;
}

// The identifier has the shape of a real one, 16 digits after the prefix: 14 zeros and n in two
// digits, so 7 gives "list:0000000000000007". This holds for n from 0 to 99.
store::ServerList stored_list(int n) {
  store::ServerList list;
  list.id = "list:" + std::string(14, '0') + (n < 10 ? "0" : "") + std::to_string(n);
  list.sealed_url = "AA==";
  return list;
}

std::string code_of(const Result<std::string>& result) {
  return result ? "stored" : std::string(result.error().code.text());
}

class ServerListChangesTest : public ::testing::Test {
 protected:
  ServerListChangesTest() { bed.clock().set_ms(kNowMs); }

  store::StoreData stored() {
    return engine->with_store([](const store::StoreState& s) { return s.data; });
  }
  // Replaces the data in memory only; nothing is written until the next save.
  void set_store(store::StoreData data) {
    engine->with_store([&](store::StoreState& s) { s.data = std::move(data); });
  }

  testing::EngineTestBed bed;
  std::shared_ptr<Engine> engine = bed.make_engine();
};

TEST(ServerListLink, IdentifierIsTheLinkDigest) {
  EXPECT_EQ(store::server_list_id(kLink), kLinkId);
  // The link is digested as written: a capital letter in the path makes it another list.
  EXPECT_NE(store::server_list_id("https://lists.example/Sub"), kLinkId);
}

TEST_F(ServerListChangesTest, NewListIsSealedStoredAndItsFirstEntrySelected) {
  const Result<std::string> first = store_fetched_server_list(*engine, kLink, fetched(1, 3));
  ASSERT_TRUE(first) << code_of(first);

  const store::StoreData data = testing::saved_store(*engine);
  ASSERT_EQ(data.server_lists.size(), 1u);
  const store::ServerList& list = data.server_lists[0];
  EXPECT_EQ(list.id, kLinkId);
  EXPECT_EQ(list.added_at, kNowMs);
  // A new list is added and fetched at the same clock reading; only a later refresh separates the
  // two times.
  EXPECT_EQ(list.fetched_at, kNowMs);
  EXPECT_EQ(list.title, "My list");
  EXPECT_EQ(list.skipped, 1u);
  EXPECT_FALSE(list.zorv);
  ASSERT_EQ(data.records.size(), 3u);
  EXPECT_EQ(*first, data.records[0].config_id);
  EXPECT_EQ(data.selection, store::Selection::imported(*first));

  // Only sealed, and only under this list's identity.
  EXPECT_EQ(testing::saved_store_text(*engine).find("lists.example"), std::string::npos);
  // Undoes the seal step by step: Base64 text to envelope bytes, then the envelope opened with the
  // associated data of this list's identifier.
  const auto envelope = store::decode_base64_strict(list.sealed_url);
  ASSERT_TRUE(envelope);
  const auto opened = store::open_envelope(engine->vault_key(), *envelope,
                                           store::as_bytes(store::server_list_associated_data(kLinkId)));
  ASSERT_TRUE(opened);
  EXPECT_EQ(store::as_text(*opened), kLink);
}

TEST_F(ServerListChangesTest, AddingAgainRefreshesAndSelectsTheFirstEntryAgain) {
  ASSERT_TRUE(store_fetched_server_list(*engine, kLink, fetched(1, 3)));
  const store::ServerList before = stored().server_lists[0];
  // Selects the third record first, so that the second add has a selection to move.
  engine->with_store(
      [](store::StoreState& s) { s.data.selection = store::Selection::imported(s.data.records[2].config_id); });
  // The clock moves on so that a refreshed fetch time can be told from the unchanged time of
  // adding.
  bed.clock().set_ms(kNowMs + 1000);

  const Result<std::string> first = store_fetched_server_list(*engine, kLink, fetched(2, 2));
  ASSERT_TRUE(first) << code_of(first);
  const store::StoreData data = stored();
  ASSERT_EQ(data.server_lists.size(), 1u);
  // An unchanged sealed link shows that the stored list was reused and not sealed again.
  EXPECT_EQ(data.server_lists[0].sealed_url, before.sealed_url);
  EXPECT_EQ(data.server_lists[0].added_at, kNowMs);
  EXPECT_EQ(data.server_lists[0].fetched_at, kNowMs + 1000);
  // The second fetch holds only entry 2, so the records of entries 1 and 3 must be gone.
  ASSERT_EQ(data.records.size(), 1u);
  EXPECT_EQ(data.selection, store::Selection::imported(*first));
}

// Fifteen prepared lists and this link make 16. Another link is then refused, while the stored
// link is still accepted because it adds no list.
TEST_F(ServerListChangesTest, LimitCountsOnlyNewLists) {
  store::StoreData data;
  for (int n = 0; n < 15; ++n) data.server_lists.push_back(stored_list(n));
  set_store(data);
  ASSERT_TRUE(store_fetched_server_list(*engine, kLink, fetched(1, 1)));  // the 16th
  EXPECT_EQ(code_of(store_fetched_server_list(*engine, "https://other.example/x", fetched(1, 1))), "TOO_MANY_LISTS");
  EXPECT_EQ(stored().server_lists.size(), 16u);
  EXPECT_TRUE(store_fetched_server_list(*engine, kLink, fetched(2, 2)));
}

// The title and the skipped count are set, so this shows that the entries alone decide. The
// refusal comes before the store is opened, which is why the data still equals a default
// StoreData.
TEST_F(ServerListChangesTest, EmptyFetchChangesNothing) {
  store::ParsedServerList empty = fetched(1, 0);
  empty.skipped = 4;
  EXPECT_EQ(code_of(store_fetched_server_list(*engine, kLink, empty)), "LIST_EMPTY");
  EXPECT_EQ(stored(), store::StoreData{});
}

// The list and both records are in memory before the write is tried, and its failure takes none of
// them back.
TEST_F(ServerListChangesTest, FailedSaveKeepsTheListInMemory) {
  testing::block_store_saves(*engine);
  EXPECT_EQ(code_of(store_fetched_server_list(*engine, kLink, fetched(1, 2))), "STORE_FAILED");
  const store::StoreData data = stored();
  EXPECT_EQ(data.server_lists.size(), 1u);
  EXPECT_EQ(data.records.size(), 2u);
}

TEST_F(ServerListChangesTest, DeleteRemovesTheListAndItsRecords) {
  const Result<std::string> first = store_fetched_server_list(*engine, kLink, fetched(1, 2));
  ASSERT_TRUE(first);
  const std::string other_link = "https://other.example/x";
  ASSERT_TRUE(store_fetched_server_list(*engine, other_link, fetched(3, 3)));
  const std::string other_id = store::server_list_id(other_link);

  // A selection in the other list survives the delete; one in the deleted list becomes automatic.
  EXPECT_TRUE(is_config_of_list(*engine, *first, kLinkId));
  EXPECT_FALSE(is_config_of_list(*engine, *first, other_id));
  // Adding the second list moved the selection there, so this delete must leave it alone.
  ASSERT_TRUE(delete_server_list(*engine, kLinkId));
  store::StoreData data = testing::saved_store(*engine);
  ASSERT_EQ(data.server_lists.size(), 1u);
  EXPECT_EQ(data.server_lists[0].id, other_id);
  ASSERT_EQ(data.records.size(), 1u);
  EXPECT_EQ(data.selection, store::Selection::imported(data.records[0].config_id));

  // Adding the list again selects its first entry, so this time the delete removes the selected
  // record.
  ASSERT_TRUE(store_fetched_server_list(*engine, kLink, fetched(1, 2)));
  ASSERT_TRUE(delete_server_list(*engine, kLinkId));
  EXPECT_EQ(stored().selection, store::Selection::automatic());

  const Result<void> missing = delete_server_list(*engine, kLinkId);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ConfigChangeCode::kNotFound);
}

// Saves are blocked only after the list was stored, so the failure reported is the delete's own,
// and the list is still gone from memory.
TEST_F(ServerListChangesTest, DeleteReportsAFailedSave) {
  ASSERT_TRUE(store_fetched_server_list(*engine, kLink, fetched(1, 1)));
  testing::block_store_saves(*engine);
  const Result<void> deleted = delete_server_list(*engine, kLinkId);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().code, ConfigChangeCode::kStoreFailed);
  EXPECT_TRUE(stored().server_lists.empty());
}

}  // namespace
}  // namespace zorv::engine
