#include "json/nesting_depth.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zorv::json {
namespace {

TEST(MaxNestingDepth, CountsContainersOutsideStrings) {
  struct Case { const char* name; std::string text; std::size_t want; };
  const Case cases[] = {
      {"scalar", "42", 0},
      {"flat object", R"({"a":1})", 1},
      {"siblings do not add up", R"([[1],[2],{"a":[3]}])", 3},
      {"brackets in a string", R"({"a":"[[[{{{"})", 1},
      {"escaped quote keeps the string open", R"({"a":"\"[[["})", 1},
      {"escaped backslash closes it", R"({"a":"\\",  "b":[[1]]})", 3},
      {"stray closer does not go negative", "]][[1]]", 2},
      {"deep", std::string(1000, '[') + std::string(1000, ']'), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(max_nesting_depth(c.text), c.want);
  }
}

}  // namespace
}  // namespace zorv::json
