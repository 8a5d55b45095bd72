#include "select/location_key.hpp"

#include <gtest/gtest.h>

namespace zorv::selection {
namespace {

TEST(LocationKeyTest, Table) {
  struct Case {
    const char* name;
    std::string_view title;
    std::optional<std::string_view> country;
    std::string_view normalized;
    std::string_view key;
  };
  const Case cases[] = {
      {"flag and number", "🇩🇪 Germany 2", std::nullopt, "Germany", "location-v1:country:DE"},
      {"numero word and number", "Germany № 3", std::nullopt, "Germany", "location-v1:name:germany"},
      {"number glued to numero", "Germany №3", std::nullopt, "Germany №3", "location-v1:name:germany №3"},
      {"two words, numero and number", "№ 3", std::nullopt, "№", "location-v1:name:№"},
      {"trailing number", "Berlin 2", std::nullopt, "Berlin", "location-v1:name:berlin"},
      {"a lone number stays", "2", std::nullopt, "2", "location-v1:name:2"},
      {"globe and RU", "🌍 Optimal RU", std::nullopt, "Optimal RU", "location-v1:optimal"},
      {"lower-case ru is no suffix", "Optimal ru", std::nullopt, "Optimal ru", "location-v1:name:optimal ru"},
      {"óptimo ru is a word of its own", "Óptimo ru", std::nullopt, "Óptimo ru", "location-v1:optimal"},
      {"upper-case English", "OPTIMAL", std::nullopt, "OPTIMAL", "location-v1:optimal"},
      {"Cyrillic", "Оптимальный", std::nullopt, "Оптимальный", "location-v1:optimal"},
      {"Cyrillic with RU and number", "Оптимальный RU", std::nullopt, "Оптимальный RU", "location-v1:optimal"},
      {"Arabic", "الأمثل", std::nullopt, "الأمثل", "location-v1:optimal"},
      {"Thai", "เหมาะสมที่สุด", std::nullopt, "เหมาะสมที่สุด", "location-v1:optimal"},
      {"Hindi", "सर्वोत्तम", std::nullopt, "सर्वोत्तम", "location-v1:optimal"},
      {"Japanese", "最適", std::nullopt, "最適", "location-v1:optimal"},
      {"Chinese with flag", "🇨🇳 最优 1", std::nullopt, "最优", "location-v1:optimal"},
      {"word only contained", "Optimal Plus", std::nullopt, "Optimal Plus", "location-v1:name:optimal plus"},
      {"globes back to back", "🌍🌎 Paris", std::nullopt, "Paris", "location-v1:name:paris"},
      {"globes with space between", "🌍 🌎 Paris", std::nullopt, "🌎 Paris", "location-v1:name:🌎 paris"},
      {"only a flag", "🇺🇸", std::nullopt, "🇺🇸", "location-v1:country:US"},
      {"country code uk", "London", "uk", "London", "location-v1:country:GB"},
      {"country code with space does not fall back to the flag", "🇩🇪 Berlin", "de ", "Berlin",
       "location-v1:name:berlin"},
      {"empty country code uses the flag", "🇩🇪 Berlin", "", "Berlin", "location-v1:country:DE"},
      {"blank country code uses the flag", "🇩🇪 Berlin", "  ", "Berlin", "location-v1:country:DE"},
      {"country code beats the flag", "🇩🇪 Berlin", "fr", "Berlin", "location-v1:country:FR"},
      {"digits are no country", "Berlin", "12", "Berlin", "location-v1:name:berlin"},
      {"flag anywhere", "Server 🇫🇷 Paris", std::nullopt, "Server 🇫🇷 Paris", "location-v1:country:FR"},
      {"empty title", "", std::nullopt, "", "location-v1:name:"},
      {"white space only keeps the title", " \t ", std::nullopt, "", "location-v1:name: \t "},
      {"full Unicode lower-casing with final sigma", "ΟΔΟΣ", std::nullopt, "ΟΔΟΣ", "location-v1:name:οδος"},
      {"runs of white space", "  New\u00A0 York  ", std::nullopt, "New York", "location-v1:name:new york"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_location_title(c.title), c.normalized);
    EXPECT_EQ(make_location_key(c.title, c.country), c.key);
  }
}

TEST(LocationKeyTest, FlagSplitAndCountry) {
  const FlagSplit split = split_flag_prefix("🇳🇱  Amsterdam ");
  EXPECT_EQ(split.flag, "🇳🇱");
  EXPECT_EQ(split.rest, "Amsterdam");
  EXPECT_EQ(split_flag_prefix(" 🇳🇱 A").rest, " 🇳🇱 A") << "not at the start: no flag, title untrimmed";
  EXPECT_EQ(split_flag_prefix("🇳 A").flag, "") << "one indicator is no flag";
  EXPECT_EQ(split_flag_prefix("").rest, "");

  EXPECT_EQ(find_flag_country("🇩🇪"), "DE");
  EXPECT_EQ(find_flag_country("x 🇺🇸 y"), "US");
  EXPECT_EQ(find_flag_country("🇩"), std::nullopt);
  EXPECT_EQ(find_flag_country("plain"), std::nullopt);
  EXPECT_EQ(find_flag_country("\xFF\xFE"), std::nullopt);
}

TEST(FindEntryByTitleTest, ByNameThenTitlesFirstMatchWins) {
  std::vector<PolicyNode> nodes(3);
  nodes[0].name = "de-1";
  nodes[0].titles = {"Germany"};
  nodes[1].name = "nl-1";
  nodes[1].titles = {"🇳🇱 Amsterdam"};
  nodes[2].name = "nl-2";
  nodes[2].titles = {"Amsterdam"};

  struct Case {
    const char* name;
    std::string_view node_name, title;
    const PolicyNode* want;
  };
  const Case cases[] = {
      {"by name", "nl-2", "Germany", &nodes[0]},  // node 0 matches by title first in list order
      {"title without flag", "", "Amsterdam", &nodes[1]},
      {"title with flag", "", "🇳🇱 Amsterdam", &nodes[1]},
      {"other flag, same rest", "", "🇧🇪 Amsterdam", &nodes[1]},
      {"name only", "nl-2", "Rotterdam", &nodes[2]},
      {"no match", "", "Rotterdam", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_entry_by_title(nodes, c.node_name, c.title), c.want);
    EXPECT_EQ(PolicyNodeIndex(nodes).find(c.node_name, c.title), c.want);
  }
  EXPECT_EQ(find_entry_by_title({}, "x", "y"), nullptr);
}

}  // namespace
}  // namespace zorv::selection
