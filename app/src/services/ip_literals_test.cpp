/*
 * Runs a table of texts through is_ip_address_literal and compares each answer with the expected
 * one.
 */
#include "services/ip_literals.hpp"

#include <gtest/gtest.h>

namespace zorv::services {
namespace {

// The literals the system's inet_pton takes (IPv4 or IPv6), which this check once called: the
// edges where hand-written parsers usually part from it.
TEST(IpAddressLiteral, AcceptsWhatTheSystemParserAccepts) {
  struct Case {
    std::string_view text;
    bool want;
  };
  const Case cases[] = {
      {"192.0.2.1", true},
      {"0.0.0.0", true},
      {"010.0.0.1", false},
      {"1.2.3.04", false},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"1.2.3.4.", false},
      {"1.2.3.4 ", false},
      {"+1.2.3.4", false},
      {"::", true},
      {"::1", true},
      {"1::", true},
      {"2001:DB8::1", true},
      {"0000:0:0:0:0:0:0:1", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7::", true},
      {"1:2:3:4:5:6:7:8::", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"::ffff:192.0.2.1", true},
      {"::192.0.2.1", true},
      {"1:2:3:4:5:6:192.0.2.1", true},
      {"1:2:3:4:5:6:7:192.0.2.1", false},
      {"::ffff:010.0.0.1", false},
      {"1.2.3.4::", false},
      {"::1.2.3.4:5", false},
      {"12345::", false},
      {":::", false},
      {"1:::2", false},
      {"1::2::3", false},
      {":1::", false},
      {"1::2:", false},
      {"g::1", false},
      {"fe80::1%eth0", false},
      {"[::1]", false},
      {"", false},
      {std::string_view("1.2.3.4\0", 8), false},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ does not stop the loop, so the trace tells which text failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_ip_address_literal(c.text), c.want);
  }
}

}  // namespace
}  // namespace zorv::services
