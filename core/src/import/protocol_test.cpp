/*
 * Checks the name tables against the enum lists, and that lookups by name accept exact text only.
 */
#include "import/protocol.hpp"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(ProtocolFromTransport, ExactNamesOnly) {
  EXPECT_EQ(protocol_from_transport("WG"), Protocol::kWireguard);
  EXPECT_EQ(protocol_from_transport("XRAY"), Protocol::kXray);
  EXPECT_EQ(protocol_from_transport("OPENVPN"), Protocol::kOpenvpn);
  // "WIREGUARD" names a protocol but not a transport, so it gives none here.
  for (const char* none : {"wg", "VLESS", "XRAY_XHTTP", "WIREGUARD", ""}) {
    EXPECT_EQ(protocol_from_transport(none), std::nullopt) << none;
  }
}

TEST(ProtocolNames, RoundTripInTableOrder) {
  // A round trip alone would also pass with reordered names, so this ties the first position to
  // its text.
  EXPECT_EQ(protocol_name(kAllProtocols.front()), "HYSTERIA2");
  for (Protocol p : kAllProtocols) EXPECT_EQ(parse_protocol_name(protocol_name(p)), p);
  for (PayloadTransport t : kAllTransports) EXPECT_EQ(parse_transport_name(transport_name(t)), t);
  EXPECT_EQ(parse_protocol_name("xray"), std::nullopt);
}

}  // namespace
}  // namespace zorv
