/*
 * Saves and opens tokens against a store in a temporary directory. The fixture loads its state
 * from there, and `reload` reads the directory anew, which separates what reached the file from
 * what is only in memory.
 */
#include "store/tokens.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "store/sealed_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

using testing::seal_text;
using testing::test_key;

class TokensTest : public ::testing::Test {
 protected:
  zorv::testing::TempRoot root_;
  // Must stay declared after `root_`: members are initialised in declaration order, and this one
  // needs the path.
  StoreState state_ = load_store(root_.path());
  const VaultKey key_ = test_key(5);

  StoreData reload() const { return load_store(root_.path()).data; }
  bool saved() const { return std::filesystem::exists(state_.path); }
};

TEST_F(TokensTest, SavedTokenOpensAndIsWrittenToTheFile) {
  save_token(state_, key_, "account", "tok-\xC3\xA9");
  EXPECT_EQ(open_token(state_.data, key_, "account"), "tok-\xC3\xA9");
  EXPECT_EQ(open_token(reload(), key_, "account"), "tok-\xC3\xA9");
  EXPECT_EQ(open_token(state_.data, key_, "vpn"), std::nullopt);
  EXPECT_EQ(open_token(state_.data, test_key(6), "account"), std::nullopt);
}

TEST_F(TokensTest, TokenCopiedUnderAnotherNameReadsAsMissingAndStays) {
  save_token(state_, key_, "account", "secret");
  // The copied envelope is intact, but it was sealed with the associated data of `account`, so it
  // does not open as `vpn`.
  state_.data.tokens["vpn"] = state_.data.tokens.at("account");
  EXPECT_EQ(open_token(state_.data, key_, "vpn"), std::nullopt);
  EXPECT_TRUE(state_.data.tokens.contains("vpn"));
}

TEST_F(TokensTest, DamagedEntriesReadAsMissing) {
  struct Case {
    const char* name;
    std::string stored;
  };
  // Each entry fails at a different step. The last two are sealed with the right key: one holds a
  // plaintext that is not UTF-8, the other was sealed with different associated data.
  const Case cases[] = {
      {"not base64", "not base64!"},
      {"too short", "AQID"},
      {"not UTF-8", seal_text(key_, "\xFF\xFE", "account|TOKEN|token-v1")},
      {"sealed as a list address", seal_text(key_, "secret", "account|SERVER_LIST|list-url-v1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.data.tokens["account"] = c.stored;
    EXPECT_EQ(open_token(state_.data, key_, "account"), std::nullopt);
    EXPECT_EQ(state_.data.tokens.at("account"), c.stored);
  }
}

TEST_F(TokensTest, EmptyOrNoTextRemovesTheNameAndStillSaves) {
  save_token(state_, key_, "account", "secret");
  save_token(state_, key_, "vpn", "other");
  // With the file gone, its return shows that the removal below did save.
  std::filesystem::remove(state_.path);

  save_token(state_, key_, "account", "");
  EXPECT_FALSE(state_.data.tokens.contains("account"));
  ASSERT_TRUE(saved());
  EXPECT_FALSE(reload().tokens.contains("account"));

  std::filesystem::remove(state_.path);
  save_token(state_, key_, "vpn", std::nullopt);
  // Removing a name that was never stored is no error.
  save_token(state_, key_, "never-there", std::nullopt);
  EXPECT_TRUE(state_.data.tokens.empty());
  EXPECT_TRUE(saved());
}

TEST_F(TokensTest, FailedSaveKeepsTheChangeInMemory) {
  // The directory does not exist, so the save cannot write its file; the token must still open
  // from the map.
  state_.path = state_.path.parent_path() / "missing-dir" / "store.json";
  save_token(state_, key_, "account", "secret");
  EXPECT_EQ(open_token(state_.data, key_, "account"), "secret");
}

}  // namespace
}  // namespace zorv::store
