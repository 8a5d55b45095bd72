/*
 * Checks a support message and builds the JSON body that carries it. checked_support_text yields
 * the trimmed text or a refusal, and support_diagnostics describes the connection.
 * support_send_body takes text and diagnostics as given and checks neither.
 */
#include "services/support_message_body.hpp"

#include "api/client_identity.hpp"
#include "services/request_codes.hpp"
#include "text.hpp"

namespace zorv::services {

Result<std::string, api::ServiceFailure> checked_support_text(std::string_view text, std::string_view kind) {
  const std::string_view trimmed = text::trim(text);
  // Counting after the trim makes a text of blanks alone count as empty.
  const std::size_t chars = text::count_scalars(trimmed);
  if (chars == 0 || chars > kMaxSupportTextChars) return api::ServiceFailure{RequestCode::kInvalidMessage};
  if (kind != "IDEA" && kind != "PROBLEM") return api::ServiceFailure{RequestCode::kInvalidMessage};
  // The copy frees the result from the caller's buffer, which trimmed only views.
  return std::string(trimmed);
}

std::string_view support_protocol_label(Protocol protocol) {
  // With no default, a compiler can warn when a new Protocol has no label; the return after the
  // switch serves values outside the enumerators.
  switch (protocol) {
    case Protocol::kHysteria2:
      return "Hysteria2";
    case Protocol::kXray:
      return "VLESS";
    case Protocol::kTuic:
      return "TUIC";
    case Protocol::kWireguard:
      return "WireGuard";
    case Protocol::kVmess:
      return "VMess";
    case Protocol::kTrojan:
      return "Trojan";
    case Protocol::kShadowsocks:
      return "Shadowsocks";
    case Protocol::kAmneziawg:
      return "AmneziaWG";
    case Protocol::kOpenvpn:
      return "OpenVPN";
  }
  return "";
}

nlohmann::json support_diagnostics(const SupportConnection& connection, std::string_view os) {
  nlohmann::json details{
      {"appVersion", api::kAppVersion},
      {"arch", "x86_64"},
      {"connection", connection.status},
      {"os", os},
  };
  // An absent error code or protocol leaves its key out instead of writing null.
  if (connection.error_code) details["lastError"] = *connection.error_code;
  if (connection.protocol) details["transport"] = support_protocol_label(*connection.protocol);
  return details;
}

nlohmann::json support_send_body(std::string_view kind, std::string_view text, nlohmann::json diagnostics) {
  return nlohmann::json{
      {"appVersion", api::kAppVersion},
      {"diagnostics", std::move(diagnostics)},
      {"kind", kind},
      {"platform", api::kPlatform},
      {"text", text},
  };
}

}  // namespace zorv::services
