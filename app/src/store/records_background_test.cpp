#include "store/records_background.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

TEST(BackgroundForm, StoreFileTable) {
  const FormCase cases[] = {
      {"only name", R"({"name":"Berlin"})",
       R"({"name":"Berlin","countryCode":"","city":"","day":null,"night":null,"photos":{}})"},
      {"country code null", R"({"name":"Berlin","countryCode":null})", kFails},
      {"photos null", R"({"photos":null})", kFails},
      {"photos ordered by bytes", R"({"photos":{"941":{"day":"d941"},"1200":["d1200",null,null,"an"]}})",
       R"({"name":"","countryCode":"","city":"","day":null,"night":null,"photos":{"1200":{"day":"d1200",)"
       R"("night":null,"avifDay":null,"avifNight":"an"},"941":{"day":"d941","night":null,"avifDay":null,)"
       R"("avifNight":null}}})"},
      {"repeated photos key keeps the last", R"({"photos":{"1":{"day":"a"},"1":{"night":"b"}}})",
       R"({"name":"","countryCode":"","city":"","day":null,"night":null,"photos":{"1":{"day":null,"night":"b",)"
       R"("avifDay":null,"avifNight":null}}})"},
      {"day twice", R"({"day":"a","day":"b"})", kFails},
      {"day as a number", R"({"day":1})", kFails},
      {"day null", R"({"day":null})", R"({"name":"","countryCode":"","city":"","day":null,"night":null,"photos":{}})"},
      {"empty array", "[]", R"({"name":"","countryCode":"","city":"","day":null,"night":null,"photos":{}})"},
      {"seven values", R"(["","","",null,null,{},1])", kFails},
      {"photo variants of five", R"({"photos":{"1":[null,null,null,null,null]}})", kFails},
  };
  testing::expect_form_cases<Background>(cases);
}

TEST(BackgroundForm, ReplyElementsThatFailAreDropped) {
  const auto nodes = nlohmann::json::parse(R"([
    {"name":"A","countryCode":"DE","extra":{"x":1}},
    {"name":"B","countryCode":null},
    ["C","FR","Paris"],
    ["D","","",null,null,{},7],
    {"name":"E","day":"d1","day":"d2"},
    {"name":"F","photos":null}
  ])");
  const std::vector<Background> read = parse_backgrounds(nodes);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].name, "A");
  EXPECT_EQ(read[0].country_code, "DE");
  EXPECT_EQ(read[1], (Background{"C", "FR", "Paris", std::nullopt, std::nullopt, {}}));
  EXPECT_EQ(read[2].name, "E");
  EXPECT_EQ(read[2].day, "d2") << "a repeated key in a reply keeps its last value";
  EXPECT_TRUE(parse_backgrounds(nlohmann::json::parse(R"([null,1,"x"])")).empty());
  EXPECT_FALSE(parse_background(nlohmann::json(5)).ok());
  EXPECT_NE(parse_background(nlohmann::json(5)).error().detail.find("struct Background"), std::string::npos);
  EXPECT_FALSE(parse_photo_variants(nlohmann::json::array()).ok());
  EXPECT_EQ(parse_photo_variants(nlohmann::json::object())->size(), 0u);
}

TEST(BackgroundForm, AtMost200NodesAreTaken) {
  nlohmann::json nodes = nlohmann::json::array({5});  // one that does not read, then 250 that do
  for (int i = 0; i < 250; ++i) nodes.push_back({{"name", "n" + std::to_string(i)}});
  const std::vector<Background> read = parse_backgrounds(nodes);
  ASSERT_EQ(read.size(), kMaxBackgroundNodes);
  EXPECT_EQ(read.front().name, "n0");
  EXPECT_EQ(read.back().name, "n199");
}

}  // namespace
}  // namespace zorv::store
