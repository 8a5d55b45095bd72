#include "host_port.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zorv {
namespace {

TEST(SplitHostPort, CutsAtTheBracketOrTheLastColon) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<HostPortParts> want;
  };
  using P = HostPortParts;
  const Case cases[] = {
      {"name and port", "h.example:443", P{"h.example", "443", false}},
      {"name alone", "h.example", P{"h.example", std::nullopt, false}},
      {"empty port", "h.example:", P{"h.example", "", false}},
      {"empty host", ":443", P{"", "443", false}},
      {"empty text", "", P{"", std::nullopt, false}},
      {"the port is not judged", "h:+0x1", P{"h", "+0x1", false}},
      {"last colon: a bare IPv6 host keeps its own", "2001:db8::1:443", P{"2001:db8::1", "443", false}},
      {"two colons", "a:b:c", P{"a:b", "c", false}},
      {"a bracket not at the start is host text", "a]:1", P{"a]", "1", false}},
      {"bracketed with port", "[2001:db8::1]:8443", P{"2001:db8::1", "8443", true}},
      {"bracketed alone", "[::1]", P{"::1", std::nullopt, true}},
      {"bracketed, empty port", "[::1]:", P{"::1", "", true}},
      {"empty brackets", "[]:1", P{"", "1", true}},
      {"the first bracket closes", "[a]:b]:1", P{"a", "b]:1", true}},
      {"a port with colons stays whole", "[::1]:1:2", P{"::1", "1:2", true}},
      {"never closed", "[::1:443", std::nullopt},
      {"text after the bracket", "[::1]443", std::nullopt},
      {"a second bracket after the first", "[a]]:1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HostPortParts> got = split_host_port(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->host, c.want->host);
    EXPECT_EQ(got->port, c.want->port);
    EXPECT_EQ(got->bracketed, c.want->bracketed);
  }
}

TEST(SplitHostPort, ABareColonIsOneLeftInAHostWithoutBrackets) {
  const std::pair<std::string_view, bool> cases[] = {
      {"h.example:443", false}, {"h.example", false}, {"2001:db8::1:443", true},
      {"a:b:c", true},          {"[::1]:443", false}, {"[::1]", false},
  };
  for (const auto& [text, bare] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(split_host_port(text)->has_bare_colon(), bare);
  }
}

}  // namespace
}  // namespace zorv
