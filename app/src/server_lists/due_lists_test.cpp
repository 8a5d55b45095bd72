#include "server_lists/due_lists.hpp"

#include <gtest/gtest.h>

#include "store/server_list_link.hpp"

namespace zorv::server_lists {
namespace {

store::VaultKey test_key(std::uint8_t fill) {
  store::VaultKey key;
  key.bytes.fill(fill);
  return key;
}

store::ServerList sealed_list(const store::VaultKey& key, std::string id, std::optional<std::int64_t> fetched_at) {
  store::ServerList list;
  list.sealed_url = *store::seal_server_list_link(key, id, "https://lists.example/" + id);
  list.id = std::move(id);
  list.fetched_at = fetched_at;
  return list;
}

TEST(DueLists, TwelveHoursAndForce) {
  const store::VaultKey key = test_key(7);
  constexpr std::int64_t kNow = 1'700'000'000'000;
  std::vector<store::ServerList> lists = {
      sealed_list(key, "never", std::nullopt),
      sealed_list(key, "exactly12h", kNow - 43'200'000),
      sealed_list(key, "just over", kNow - 43'200'001),
      sealed_list(key, "future", kNow + 5),
  };
  store::ServerList foreign = sealed_list(test_key(9), "other key", std::nullopt);
  store::ServerList moved = sealed_list(key, "moved", std::nullopt);
  moved.id = "renamed";  // the envelope is bound to its list id
  store::ServerList garbage = sealed_list(key, "garbage", std::nullopt);
  garbage.sealed_url += "A";
  lists.insert(lists.end(), {foreign, moved, garbage});

  EXPECT_EQ(select_due_lists(lists, false, key, kNow),
            (std::vector<DueList>{{"never", "https://lists.example/never"},
                                  {"just over", "https://lists.example/just over"}}));
  EXPECT_EQ(select_due_lists(lists, true, key, kNow).size(), 4u) << "forced: every list whose address opens";
}

}  // namespace
}  // namespace zorv::server_lists
