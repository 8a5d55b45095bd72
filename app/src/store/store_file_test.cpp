#include "store/store_file.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "store/sample_store.hpp"
#include "store/store_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;
using testing::read_all;

void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class StoreFileTest : public ::testing::Test {
 protected:
  zorv::testing::TempRoot root_;
  fs::path store_path() const { return root_ / "store.json"; }
  fs::path invalid_path() const { return root_ / "store.json.invalid"; }
};

TEST_F(StoreFileTest, NoFileGivesTheEmptyStoreAndTheFirstSaveWritesItInFull) {
  StoreState state = load_store(root_.path());
  EXPECT_EQ(state.data, StoreData{});
  EXPECT_EQ(state.path, store_path());
  EXPECT_FALSE(fs::exists(store_path())) << "loading creates nothing";
  ASSERT_TRUE(save_store(state).ok());
  const std::string text = read_all(store_path());
  EXPECT_EQ(text.size(), 866u);
  EXPECT_EQ(text.substr(0, 12), R"({"schema":1,)");
  EXPECT_EQ(state.data.schema, 1u);
  EXPECT_FALSE(fs::exists(invalid_path()));
  struct stat st {};
  ASSERT_EQ(::stat(store_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreFileTest, SavedStoreLoadsBack) {
  StoreState state = load_store(root_.path());
  state.data = sample::full_store(10, 5, 2);
  ASSERT_TRUE(save_store(state).ok());
  StoreState again = load_store(root_.path());
  EXPECT_TRUE(again.data == state.data);
  EXPECT_FALSE(again.set_aside_before_save);
}

TEST_F(StoreFileTest, InvalidFileIsLeftAloneThenSetAsideBeforeTheFirstSave) {
  const std::string bad = R"({"records":null,"selection":{"mode":"location","id":"keep me"}})";
  write_all(store_path(), bad);
  StoreState state = load_store(root_.path());
  EXPECT_EQ(state.data, StoreData{});
  EXPECT_TRUE(state.set_aside_before_save);
  EXPECT_EQ(read_all(store_path()), bad) << "the load writes nothing";

  state.data.selection = Selection::imported("c1");
  ASSERT_TRUE(save_store(state).ok());
  EXPECT_EQ(read_all(invalid_path()), bad);
  EXPECT_NE(read_all(store_path()).find(R"("selection":{"mode":"imported","id":"c1"})"), std::string::npos);

  // Later saves leave the kept file alone; a later bad load replaces it with the newer one.
  ASSERT_TRUE(save_store(state).ok());
  EXPECT_EQ(read_all(invalid_path()), bad);
  write_all(store_path(), "{} trailing");
  StoreState next = load_store(root_.path());
  ASSERT_TRUE(save_store(next).ok());
  EXPECT_EQ(read_all(invalid_path()), "{} trailing");
}

// nlohmann would stop at the NUL byte and take the part before it for the whole file.
TEST_F(StoreFileTest, ADocumentFollowedByANulAndJunkIsUnreadable) {
  const std::string bad = std::string(R"({"records":[]})") + std::string("\0junk", 5);
  write_all(store_path(), bad);
  StoreState state = load_store(root_.path());
  EXPECT_EQ(state.data, StoreData{});
  EXPECT_TRUE(state.set_aside_before_save);
  ASSERT_TRUE(save_store(state).ok());
  EXPECT_EQ(read_all(invalid_path()), bad);
}

TEST_F(StoreFileTest, UnreadablePathIsSetAsideToo) {
  fs::create_directory(store_path());
  StoreState state = load_store(root_.path());
  EXPECT_EQ(state.data, StoreData{});
  EXPECT_TRUE(state.set_aside_before_save);
  ASSERT_TRUE(save_store(state).ok());
  EXPECT_TRUE(fs::is_directory(invalid_path()));
  EXPECT_TRUE(fs::is_regular_file(store_path()));
}

TEST_F(StoreFileTest, SaveFailsWhenTheBadFileCannotBeKept) {
  write_all(store_path(), "not json");
  fs::create_directories(invalid_path() / "occupied");
  StoreState state = load_store(root_.path());
  auto saved = save_store(state);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code.text(), "STORE_FAILED");
  EXPECT_EQ(read_all(store_path()), "not json");
}

TEST_F(StoreFileTest, FailedSaveKeepsTheOldFileAndTheChangeInMemory) {
  StoreState state = load_store(root_.path());
  ASSERT_TRUE(save_store(state).ok());
  const std::string before = read_all(store_path());
  // The temporary sibling cannot be created while a directory occupies its name.
  fs::create_directories(root_ / "store.tmp" / "x");
  state.data.selection = Selection::location("de");
  auto saved = save_store(state);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code.text(), "STORE_FAILED");
  EXPECT_EQ(read_all(store_path()), before);
  EXPECT_EQ(state.data.selection, Selection::location("de"));
}

}  // namespace
}  // namespace zorv::store
