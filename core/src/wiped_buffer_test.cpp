#include "wiped_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zorv {
namespace {

TEST(WipedBuffer, KeepsBytesAcrossGrowthAndWipesAllOfItsStorage) {
  WipedBuffer buffer;
  buffer.reserve(4);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string piece = "secret-" + std::to_string(i);
    buffer.append(piece);
    expected += piece;
  }
  buffer.append('!');
  expected += '!';
  EXPECT_EQ(buffer.view(), expected);
  ASSERT_GE(buffer.storage().size(), expected.size());

  buffer.wipe();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_TRUE(std::ranges::all_of(buffer.storage(), [](char c) { return c == 0; }));
  buffer.append("again");
  EXPECT_EQ(buffer.view(), "again");
}

}  // namespace
}  // namespace zorv
