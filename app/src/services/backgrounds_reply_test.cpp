/*
 * Covers the size choice on its own and then through whole replies, where the chosen number
 * becomes a text key into each node's photos. The last test separates refused replies from usable
 * ones that hold no nodes.
 */
#include "services/backgrounds_reply.hpp"

#include <gtest/gtest.h>

namespace zorv::services {
namespace {

using nlohmann::json;

TEST(ChoosePhotoSize, LargestIntegerFrom1To4096) {
  struct Case {
    const char* name;
    json sizes;
    std::int64_t want;
  };
  // 1280.0 is parsed as a float and "2000" is text, so 300 is the only integer left in that case.
  // The bounds case shows that 4096 itself is still allowed.
  const Case cases[] = {
      {"largest in range", json::parse("[640, 1280, 5000]"), 1280},
      {"nothing in range", json::parse("[0, -3]"), 941},
      {"not an array", json::parse("\"1280\""), 941},
      {"floats and texts do not count", json::parse("[1280.0, \"2000\", 300]"), 300},
      {"bounds", json::parse("[1, 4096]"), 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_photo_size(c.sizes), c.want);
  }
}

// The sizes select 1280, since 5000 is over the limit. Berlin has that size and loses its own day
// picture to it, Paris has no photos, and Rome has to fall back to another size.
TEST(ReadBackgroundsReply, TakesDayAndNightOfTheChosenSize) {
  const json body = json::parse(R"({
    "schemaVersion": 1,
    "sizes": [640, 1280, 5000],
    "nodes": [
      {"name": "Berlin", "day": "https://c/b-own-day.webp",
       "photos": {"640": {"day": "https://c/b640.webp"}, "1280": {"day": "https://c/b1280.webp"}}},
      {"name": "Paris", "day": "https://c/p-day.webp", "night": "https://c/p-night.webp", "photos": {}},
      {"name": "Rome", "night": "https://c/r-own-night.webp",
       "photos": {"2000": {"day": "https://c/r2000.webp"}, "1000": {"day": "https://c/r1000.webp"}}},
      42,
      {"name": 7}
    ]})");
  const auto list = read_backgrounds_reply(200, body);
  ASSERT_TRUE(list.has_value());
  // Five elements go in and three come out: the number 42 and the node whose name is a number are
  // dropped without failing the reply.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].day, "https://c/b1280.webp");
  EXPECT_EQ((*list)[1].day, "https://c/p-day.webp");  // no photos: the node's own
  EXPECT_EQ((*list)[1].night, "https://c/p-night.webp");
  // Without 1280 the size whose key sorts first ("1000"); a variant without night keeps the node's.
  EXPECT_EQ((*list)[2].day, "https://c/r1000.webp");
  EXPECT_EQ((*list)[2].night, "https://c/r-own-night.webp");
}

// With no sizes member the default 941 is chosen. Keys compare character by character, so "1"
// comes before "6" although 640 is the smaller number.
TEST(ReadBackgroundsReply, SizeKeySortsAsText) {
  // 941 is not there: "1280" sorts before "640", so 1280 is used.
  const json body = json::parse(R"({"schemaVersion": 1, "nodes": [
      {"name": "B", "photos": {"640": {"day": "https://c/b640.webp"}, "1280": {"day": "https://c/b1280.webp"}}}]})");
  EXPECT_EQ(read_backgrounds_reply(200, body)->at(0).day, "https://c/b1280.webp");
}

TEST(ReadBackgroundsReply, UnusableReplies) {
  struct Case {
    const char* name;
    std::uint16_t status;
    const char* body;
    bool usable;
  };
  // The version must be an integer, so 1.0 is refused although it equals 1. An object in place of
  // the nodes array still makes a usable reply.
  const Case cases[] = {
      {"schema 2", 200, R"({"schemaVersion": 2, "nodes": []})", false},
      {"schema 1.0", 200, R"({"schemaVersion": 1.0, "nodes": []})", false},
      {"schema missing", 200, R"({"nodes": []})", false},
      {"not an object", 200, "[]", false},
      {"status 500", 500, R"({"schemaVersion": 1, "nodes": []})", false},
      {"nodes not an array: empty list", 200, R"({"schemaVersion": 1, "nodes": {}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = read_backgrounds_reply(c.status, json::parse(c.body));
    EXPECT_EQ(list.has_value(), c.usable);
    // The list is read only when present; the one usable case must give an empty list, not none.
    if (list) {
      EXPECT_TRUE(list->empty());
    }
  }
}

}  // namespace
}  // namespace zorv::services
