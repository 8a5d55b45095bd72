// What support_send checks and sends: the message text and kind, and the technical details about
// the client that go with every message. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/service_failure.hpp"
#include "import/protocol.hpp"
#include "result.hpp"

namespace zorv::services {

inline constexpr std::size_t kMaxSupportTextChars = 4000;

// The trimmed text when it holds 1 to 4000 characters, then a kind of exactly IDEA or PROBLEM;
// INVALID_MESSAGE otherwise (the text is judged first).
Result<std::string, api::ServiceFailure> checked_support_text(std::string_view text, std::string_view kind);

// The connection as the details describe it.
struct SupportConnection {
  std::string_view status;  // "idle", "connecting", "connected", "disconnecting", "failed"
  std::optional<Protocol> protocol;
  std::optional<std::string> error_code;
};

// "Hysteria2", "VLESS" (for XRAY), "TUIC", "WireGuard", "VMess", "Trojan", "Shadowsocks",
// "AmneziaWG", "OpenVPN".
std::string_view support_protocol_label(Protocol protocol);

// {appVersion, arch, connection, lastError?, os, transport?}.
nlohmann::json support_diagnostics(const SupportConnection& connection, std::string_view os);

// {appVersion, diagnostics, kind, platform: "linux", text}.
nlohmann::json support_send_body(std::string_view kind, std::string_view text, nlohmann::json diagnostics);

}  // namespace zorv::services
