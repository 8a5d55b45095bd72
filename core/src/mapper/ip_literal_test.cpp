#include "mapper/ip_literal.hpp"

#include <gtest/gtest.h>

namespace zorv::mapper {
namespace {

TEST(ParseIpLiteral, AcceptsOnlyStandardLiterals) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };  // want: text form or null
  const Case cases[] = {
      {"ipv4", "203.0.113.7", "203.0.113.7"},
      {"ipv4 zeros", "0.0.0.0", "0.0.0.0"},
      {"ipv4 leading zero", "010.0.0.1", nullptr},
      {"ipv4 octet 256", "1.2.3.256", nullptr},
      {"ipv4 four digits", "1.2.3.0255", nullptr},
      {"ipv4 three parts", "1.2.3", nullptr},
      {"ipv4 trailing dot", "1.2.3.4.", nullptr},
      {"ipv4 trailing letter", "1.2.3.4x", nullptr},
      {"ipv4 sign", "+1.2.3.4", nullptr},
      {"ipv6 full", "2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"ipv6 loopback", "::1", "::1"},
      {"ipv6 any", "::", "::"},
      {"ipv6 gap at end", "fe80::", "fe80::"},
      {"ipv6 gap for one group", "1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"ipv6 dotted tail", "::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"ipv6 dotted tail full", "1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"ipv6 dotted tail before gap", "1.2.3.4::", nullptr},
      {"ipv6 dotted tail leading zero", "::ffff:01.2.3.4", nullptr},
      {"ipv6 two gaps", "1::2::3", nullptr},
      {"ipv6 triple colon", "1:::2", nullptr},
      {"ipv6 nine groups", "1:2:3:4:5:6:7:8:9", nullptr},
      {"ipv6 seven groups no gap", "1:2:3:4:5:6:7", nullptr},
      {"ipv6 eight groups and gap", "1:2:3:4::5:6:7:8", nullptr},
      {"ipv6 five hex digits", "12345::", nullptr},
      {"ipv6 zone", "fe80::1%eth0", nullptr},
      {"ipv6 leading single colon", ":1::", nullptr},
      {"ipv6 trailing single colon", "1::2:", nullptr},
      {"ipv6 bracketed", "[::1]", nullptr},
      {"ipv6 with port", "[::1]:443", nullptr},
      {"empty", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_ip_literal(c.text);
    if (c.want == nullptr) {
      EXPECT_FALSE(parsed.has_value());
    } else {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(format_ip_text(*parsed), c.want);
    }
  }
  EXPECT_FALSE(parse_ip_literal(std::string_view("::1\0", 4)).has_value());
}

TEST(FormatIpText, WritesTheRecommendedIpv6Form) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"single zero group kept", "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
      {"longest run wins", "2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
      {"first of equal runs", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"leading run", "0:0:0:0:0:0:0:1", "::1"},
      {"upper case lowered", "2001:DB8::ABCD", "2001:db8::abcd"},
      {"ipv4 compatible not mixed", "::1.2.3.4", "::102:304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_ipv6_literal(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(format_ip_text(*parsed), c.want);
  }
}

TEST(FormatHostRoute, AppendsTheHostPrefixLength) {
  EXPECT_EQ(format_host_route(IpAddress::v4(203, 0, 113, 7)), "203.0.113.7/32");
  EXPECT_EQ(format_host_route(*parse_ipv6_literal("2001:db8::1")), "2001:db8::1/128");
}

}  // namespace
}  // namespace zorv::mapper
