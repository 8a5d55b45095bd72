/*
 * Converts between the protocol and transport enums and their names by table position: an enum
 * value indexes its table, and a parse scans the same table and casts the index back. The two
 * enums number their members differently, so a transport reaches its protocol through a third
 * table, not a cast.
 */
#include "import/protocol.hpp"

namespace zorv {
namespace {

// Must follow the order of Protocol: index 3 is "WIREGUARD" because kWireguard is 3.
constexpr std::array<std::string_view, 9> kProtocolNames = {
    "HYSTERIA2", "XRAY", "TUIC", "WIREGUARD", "VMESS", "TROJAN", "SHADOWSOCKS", "AMNEZIAWG", "OPENVPN"};

// Must follow the order of PayloadTransport, which differs from the order of Protocol.
constexpr std::array<std::string_view, 9> kTransportNames = {"WG",   "XRAY",        "VMESS",     "TROJAN", "HYSTERIA2",
                                                             "TUIC", "SHADOWSOCKS", "AMNEZIAWG", "OPENVPN"};

// Indexed by transport. PayloadTransport::kTuic is 5 and gives Protocol::kTuic, which is 2; a
// plain cast of 5 would give kTrojan.
constexpr std::array<Protocol, 9> kProtocolOfTransport = {
    Protocol::kWireguard, Protocol::kXray,        Protocol::kVmess,     Protocol::kTrojan, Protocol::kHysteria2,
    Protocol::kTuic,      Protocol::kShadowsocks, Protocol::kAmneziawg, Protocol::kOpenvpn};

}  // namespace

// at() throws std::out_of_range for a value outside the table.
std::string_view protocol_name(Protocol protocol) { return kProtocolNames.at(static_cast<std::size_t>(protocol)); }

std::optional<Protocol> parse_protocol_name(std::string_view name) {
  for (std::size_t i = 0; i < kProtocolNames.size(); ++i) {
    if (kProtocolNames[i] == name) return static_cast<Protocol>(i);
  }
  return std::nullopt;
}

std::string_view transport_name(PayloadTransport transport) {
  return kTransportNames.at(static_cast<std::size_t>(transport));
}

std::optional<PayloadTransport> parse_transport_name(std::string_view name) {
  for (std::size_t i = 0; i < kTransportNames.size(); ++i) {
    if (kTransportNames[i] == name) return static_cast<PayloadTransport>(i);
  }
  return std::nullopt;
}

Protocol protocol_of(PayloadTransport transport) {
  return kProtocolOfTransport.at(static_cast<std::size_t>(transport));
}

std::optional<Protocol> protocol_from_transport(std::string_view transport) {
  const auto parsed = parse_transport_name(transport);
  if (!parsed) return std::nullopt;
  return protocol_of(*parsed);
}

}  // namespace zorv
