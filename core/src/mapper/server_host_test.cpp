#include "mapper/server_host.hpp"

#include <gtest/gtest.h>

#include "zorv/deployment.hpp"

namespace zorv::mapper {
namespace {

// want: the address text, or null for InvalidField "server.host".
struct HostCase {
  const char* name;
  const char* host;
  const char* want;
};

TEST(ParseServerHost, LiteralsBracketsAndPlaceholder) {
  const HostCase cases[] = {
      {"ipv6 in brackets with spaces", " [2001:db8::1] ", "2001:db8::1"},
      {"doubled brackets", "[[10.0.0.1]]", "10.0.0.1"},
      {"unicode spaces", "\u3000203.0.113.9\u00a0", "203.0.113.9"},
      {"only a closing bracket side", "10.0.0.1]]]", "10.0.0.1"},
      {"not a literal", "1.2.3.4x", "192.0.2.1"},
      {"leading zero octet", "010.0.0.1", "192.0.2.1"},
      {"host name", "vpn.example.com", "192.0.2.1"},
      {"bracketed name", "[vpn.example.com]", "192.0.2.1"},
      {"ipv6 with port in brackets", "[2001:db8::1]:443", "192.0.2.1"},
      {"empty brackets", "[]", nullptr},
      {"nested empty brackets", "[[ ]]", "192.0.2.1"},
      {"spaces only", "   ", nullptr},
      {"empty", "", nullptr},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_server_host(c.host);
    if (c.want == nullptr) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), MapperError::invalid_field("server.host"));
    } else {
      ASSERT_TRUE(parsed.ok());
      // Compared as text, so the cases also fix how an address is written out.
      EXPECT_EQ(format_ip_text(*parsed), c.want);
    }
  }
}

TEST(ParseServerHost, WildcardNamesCarryTheirAddress) {
  const HostCase cases[] = {
      {"dashed long suffix", "1-2-3-4.sslip.io", "1.2.3.4"},
      {"dotted long suffix", "1.2.3.4.sslip.io", "1.2.3.4"},
      {"dashed short suffix", "203-0-113-9.nip.io", "203.0.113.9"},
      {"dotted short suffix", "203.0.113.9.nip.io", "203.0.113.9"},
      {"capitals", "1-2-3-4.SSLIP.IO", "1.2.3.4"},
      {"leading zeros allowed", "010-0-0-1.sslip.io", "10.0.0.1"},
      {"in brackets with spaces", " [1-2-3-4.nip.io] ", "1.2.3.4"},
      {"five pieces at dots", "app.1.2.3.4.sslip.io", "192.0.2.1"},
      {"five pieces at dashes", "app-1-2-3-4.sslip.io", "192.0.2.1"},
      {"dash wins as separator", "app.1-2-3-4.sslip.io", "192.0.2.1"},
      {"octet 256", "1.2.3.256.sslip.io", "192.0.2.1"},
      {"four digits", "1.2.3.0001.nip.io", "192.0.2.1"},
      {"empty piece", "1..3.4.nip.io", "192.0.2.1"},
      {"bare long suffix", ".sslip.io", "192.0.2.1"},
      {"bare short suffix", ".nip.io", "192.0.2.1"},
      {"suffix without dot", "1-2-3-4sslip.io", "192.0.2.1"},
      {"other service", "1-2-3-4.example.io", "192.0.2.1"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_server_host(c.host);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(format_ip_text(*parsed), c.want);
  }
}

TEST(DecodeServerHost, LeavesNamesForTheLookUpWithTheirCase) {
  const auto literal = decode_server_host(" [2001:db8::5] ");
  ASSERT_TRUE(literal.ok());
  EXPECT_FALSE(literal->needs_lookup());

  // Lower-casing is needed to match the suffix, and the address comes out the same.
  const auto wildcard = decode_server_host("203-0-113-9.NIP.io");
  ASSERT_TRUE(wildcard.ok());
  EXPECT_EQ(wildcard->address, IpAddress::v4(203, 0, 113, 9));

  // There is no dash, so the name splits at dots and fails at "Edge". The look-up then gets the
  // name with its capital E, not the lowered copy used for matching.
  const auto name = decode_server_host(" [Edge.203.0.113.9.sslip.io] ");
  ASSERT_TRUE(name.ok());
  EXPECT_TRUE(name->needs_lookup());
  EXPECT_EQ(name->name_to_resolve, "Edge.203.0.113.9.sslip.io");

  const auto empty = decode_server_host("[]");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), MapperError::invalid_field("server.host"));
}

// Guards a build setting: the route is made by appending "/32" to the configured text without
// parsing it, so a host name or an IPv6 address there would give a broken route entry.
TEST(InfrastructureHostRoute, IsTheConfiguredIpv4WithHostPrefix) {
  const auto address = parse_ipv4_literal(deployment::kInfrastructureIpv4);
  ASSERT_TRUE(address.has_value()) << "the build's infrastructure address must be an IPv4 literal";
  EXPECT_EQ(infrastructure_host_route(), format_host_route(*address));
}

TEST(FormatMapperError, DaemonTexts) {
  EXPECT_EQ(format_mapper_error(MapperError::unsupported_transport("wg")), "unsupported transport: wg");
  EXPECT_EQ(format_mapper_error(MapperError::invalid_field("server.host")), "invalid configuration field: server.host");
  EXPECT_EQ(format_mapper_error(MapperError::unresolved()), "server address did not resolve");
  // The two-argument form appends, so a caller's prefix must survive.
  std::string out = "start: ";
  format_mapper_error(MapperError::unresolved(), out);
  EXPECT_EQ(out, "start: server address did not resolve");
}

}  // namespace
}  // namespace zorv::mapper
