// The stored tunnel protocol and the payload transport names, shared by import, mapping,
// selection, the store and the daemon.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorv {

// Stored protocol values, in their fixed order; VLESS configurations count as XRAY.
enum class Protocol { kHysteria2, kXray, kTuic, kWireguard, kVmess, kTrojan, kShadowsocks, kAmneziawg, kOpenvpn };

inline constexpr std::array<Protocol, 9> kAllProtocols = {
    Protocol::kHysteria2, Protocol::kXray,        Protocol::kTuic,      Protocol::kWireguard, Protocol::kVmess,
    Protocol::kTrojan,    Protocol::kShadowsocks, Protocol::kAmneziawg, Protocol::kOpenvpn};

// "HYSTERIA2", "XRAY", ...
std::string_view protocol_name(Protocol protocol);
// Exact, case-sensitive match of one of the nine names.
std::optional<Protocol> parse_protocol_name(std::string_view name);

// Payload transport names, in their fixed order (the numeric value is the table's).
enum class PayloadTransport { kWg, kXray, kVmess, kTrojan, kHysteria2, kTuic, kShadowsocks, kAmneziawg, kOpenvpn };

inline constexpr std::array<PayloadTransport, 9> kAllTransports = {
    PayloadTransport::kWg,          PayloadTransport::kXray,      PayloadTransport::kVmess,
    PayloadTransport::kTrojan,      PayloadTransport::kHysteria2, PayloadTransport::kTuic,
    PayloadTransport::kShadowsocks, PayloadTransport::kAmneziawg, PayloadTransport::kOpenvpn};

// "WG", "XRAY", ...
std::string_view transport_name(PayloadTransport transport);
// Exact, case-sensitive match of one of the nine names.
std::optional<PayloadTransport> parse_transport_name(std::string_view name);

// "WG" gives WIREGUARD, every other transport name the protocol of the same name; any other text none.
std::optional<Protocol> protocol_from_transport(std::string_view transport);
Protocol protocol_of(PayloadTransport transport);

}  // namespace zorv
