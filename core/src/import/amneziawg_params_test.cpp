#include "import/amneziawg_params.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

using Entries = std::vector<IniEntry>;

TEST(ReadAmneziaParams, NoneWithoutAmneziaKeys) {
  const Entries entries = {{"privatekey", "x"}, {"listenport", "51820"}};
  auto params = read_amnezia_params(entries);
  ASSERT_TRUE(params);
  EXPECT_FALSE(params->has_value());
}

TEST(ReadAmneziaParams, AcceptedObjects) {
  struct Case {
    std::string_view name;
    Entries entries;
    std::string_view want;
  };
  const Case cases[] = {
      {"zero junk count alone", {{"jc", "0"}}, "{}"},
      {"all zero counts", {{"jc", "0"}, {"s1", "0"}, {"jmin", "+0"}}, "{}"},
      {"limits and plus sign",
       {{"jc", "+4"}, {"jmin", "40"}, {"jmax", "1280"}, {"s1", "1280"}},
       R"({"jc":4,"jmax":1280,"jmin":40,"s1":1280})"},
      {"jmin above jmax without junk", {{"jc", "0"}, {"jmin", "40"}, {"jmax", "30"}}, R"({"jmax":30,"jmin":40})"},
      {"headers as written",
       {{"h1", "100-200"}, {"h2", "201-300"}, {"h3", "+5"}, {"h4", "6"}},
       R"({"h1":"100-200","h2":"201-300","h3":"+5","h4":"6"})"},
      {"special junk kept as written", {{"i1", "<b 0x0102>"}}, R"({"i1":"<b 0x0102>"})"},
      {"largest junk count", {{"jc", "128"}, {"jmax", "10"}}, R"({"jc":128,"jmax":10})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto params = read_amnezia_params(c.entries);
    ASSERT_TRUE(params);
    ASSERT_TRUE(params->has_value());
    EXPECT_EQ((*params)->dump(), c.want);
  }
}

TEST(ReadAmneziaParams, Refusals) {
  struct Case {
    std::string_view name;
    Entries entries;
    ReaderError want;
  };
  const Case cases[] = {
      {"junk count too large", {{"jc", "129"}}, invalid_value("Jc")},
      {"padding too large", {{"s1", "1281"}}, invalid_value("S1")},
      {"negative", {{"jc", "-1"}}, invalid_value("Jc")},
      {"decimal point", {{"jc", "4.0"}}, invalid_value("Jc")},
      {"empty", {{"jc", ""}}, invalid_value("Jc")},
      {"junk without jmax", {{"jc", "4"}, {"jmin", "40"}}, missing_field("Jmax")},
      {"junk with zero jmax", {{"jc", "4"}, {"jmax", "0"}}, missing_field("Jmax")},
      {"jmax below jmin", {{"jc", "4"}, {"jmin", "40"}, {"jmax", "30"}}, invalid_value("Jmax")},
      {"h1 meets default h2", {{"h1", "2"}}, invalid_value("H1/H2")},
      {"h1 meets default h3 first", {{"h1", "3"}}, invalid_value("H1/H3")},
      {"overlapping ranges", {{"h1", "100-200"}, {"h2", "150-300"}}, invalid_value("H1/H2")},
      {"only h3 and h4 overlap", {{"h3", "10-20"}, {"h4", "20"}}, invalid_value("H3/H4")},
      {"reversed range", {{"h1", "5-4"}}, invalid_value("H1")},
      {"three pieces", {{"h1", "1-2-3"}}, invalid_value("H1")},
      {"empty piece", {{"h2", "-7"}}, invalid_value("H2")},
      {"tag without brackets", {{"i1", "b 0x0102"}}, invalid_value("I1")},
      {"empty tag", {{"i5", ""}}, invalid_value("I5")},
      {"repeat before its value check", {{"jmin", "10"}, {"jmin", "nonsense"}}, malformed("JMIN")},
      {"first failing entry decides", {{"jc", "999"}, {"jc", "1"}}, invalid_value("Jc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto params = read_amnezia_params(c.entries);
    ASSERT_FALSE(params);
    EXPECT_EQ(params.error(), c.want);
  }
}

}  // namespace
}  // namespace zorv::importer
