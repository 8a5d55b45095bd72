/*
 * Calls the shared payload readers directly, with no mapper around them. The list and port tests
 * loop over tables, with SCOPED_TRACE tying a failure to its input; the path and flag tests use
 * small parsed configs.
 */
#include "mapper/payload_readers.hpp"

#include <gtest/gtest.h>

namespace zorv::mapper {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

TEST(ReadStringList, CommaTextOrArray) {
  struct Case {
    const char* name;
    json value;
    Strings want;
  };
  const Case cases[] = {
      {"comma text", "10.0.0.2/32, fd00::2/128,,", {"10.0.0.2/32", "fd00::2/128"}},
      {"array with other types", {"a", 5, " ", "b "}, {"a", "b"}},
      {"blank text", "  ", {}},
      {"null", nullptr, {}},
      {"number", 5, {}},
      {"object", {{"a", "b"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_string_list(&c.value), c.want);
  }
  EXPECT_EQ(read_string_list(nullptr), Strings{});
}

TEST(MapServerPorts, RangesOrTheFirstBadEntry) {
  // A lone port becomes a range with equal ends, and both sides of a range take their own plus
  // sign: "+1-+2" gives "1:2".
  auto good = map_server_ports({"20000-30000", "443", "+1-+2", "65535"});
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, (Strings{"20000:30000", "443:443", "1:2", "65535:65535"}));

  const char* bad[] = {"30000-20000", "0-10", "0", "1-2-3", " 443", "", "443-", "-443", "65536", "44a", "1--2"};
  for (const char* entry : bad) {
    SCOPED_TRACE(entry);
    // The valid "443" in front shows that one bad entry costs the whole list.
    auto mapped = map_server_ports({"443", entry});
    ASSERT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.error(), MapperError::invalid_field("server.ports"));
  }
}

TEST(FirstStringOf, FirstPathWithAUsableString) {
  const json config = json::parse(R"({"a": " ", "b": 5, "server": {"c": "null", "d": " x "}})");
  // A blank, a number and the text "null" are passed over in turn, then " x " is trimmed to "x".
  EXPECT_EQ(first_string_of(config, {{"a"}, {"b"}, {"server", "c"}, {"server", "d"}}), "x");
  EXPECT_EQ(first_string_of(config, {{"a"}, {"server", "c"}}), std::nullopt);
}

TEST(ReadInsecureFlag, AnyOfThreeKeysAtTwoLevels) {
  EXPECT_FALSE(read_insecure_flag(json::parse(R"({"allowInsecure": false, "server": {"insecure": "no"}})")));
  EXPECT_TRUE(read_insecure_flag(json::parse(R"({"allowInsecure": false, "server": {"allow_insecure": " YES "}})")));
  EXPECT_TRUE(read_insecure_flag(json::parse(R"({"insecure": "1"})")));
  // The text "1" is a true flag, the number 1 is not.
  EXPECT_FALSE(read_insecure_flag(json::parse(R"({"insecure": 1})")));
}

}  // namespace
}  // namespace zorv::mapper
