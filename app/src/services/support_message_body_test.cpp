#include "services/support_message_body.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json_text.hpp"

namespace zorv::services {
namespace {

std::string outcome(const Result<std::string, api::ServiceFailure>& r) { return r ? "ok:" + *r : r.error().code; }

TEST(CheckedSupportText, LengthThenKind) {
  const std::string four_thousand_letters = [] {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "ж";  // 8000 bytes, 4000 characters
    return text;
  }();
  struct Case {
    std::string name, text, kind, want;
  };
  const Case cases[] = {
      {"trimmed", "  hello \n", "IDEA", "ok:hello"},
      {"problem", "x", "PROBLEM", "ok:x"},
      {"4000 characters", " " + four_thousand_letters + " ", "IDEA", "ok:" + four_thousand_letters},
      {"4001 characters", four_thousand_letters + "a", "IDEA", "INVALID_MESSAGE"},
      {"spaces only", " \u3000\t", "IDEA", "INVALID_MESSAGE"},
      {"lower-case kind", "x", "problem", "INVALID_MESSAGE"},
      {"kind with a space", "x", "PROBLEM ", "INVALID_MESSAGE"},
      {"empty text and bad kind", "", "bug", "INVALID_MESSAGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(checked_support_text(c.text, c.kind)), c.want);
  }
}

TEST(SupportDiagnostics, FollowTheConnection) {
  struct Case {
    std::string_view name, status;
    std::optional<Protocol> protocol;
    std::string_view error_code;  // empty: none
    std::string_view want;
  };
  const Case cases[] = {
      {"connected over VLESS", "connected", Protocol::kXray, "",
       R"({"appVersion":"0.3.0","arch":"x86_64","connection":"connected","os":"Linux debian 12","transport":"VLESS"})"},
      {"failed without protocol", "failed", std::nullopt, "NO_TRAFFIC",
       R"({"appVersion":"0.3.0","arch":"x86_64","connection":"failed","lastError":"NO_TRAFFIC","os":"Linux debian 12"})"},
      {"idle", "idle", std::nullopt, "",
       R"({"appVersion":"0.3.0","arch":"x86_64","connection":"idle","os":"Linux debian 12"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SupportConnection connection{c.status, c.protocol, std::nullopt};
    if (!c.error_code.empty()) connection.error_code = std::string(c.error_code);
    EXPECT_EQ(zorv::json::to_json_text(support_diagnostics(connection, "Linux debian 12")), c.want);
  }
}

TEST(SupportDiagnostics, ProtocolLabels) {
  const std::pair<Protocol, std::string_view> labels[] = {
      {Protocol::kHysteria2, "Hysteria2"},     {Protocol::kXray, "VLESS"},          {Protocol::kTuic, "TUIC"},
      {Protocol::kWireguard, "WireGuard"},     {Protocol::kVmess, "VMess"},         {Protocol::kTrojan, "Trojan"},
      {Protocol::kShadowsocks, "Shadowsocks"}, {Protocol::kAmneziawg, "AmneziaWG"}, {Protocol::kOpenvpn, "OpenVPN"},
  };
  for (const auto& [protocol, label] : labels) EXPECT_EQ(support_protocol_label(protocol), label);
}

TEST(SupportSendBody, SortedKeys) {
  EXPECT_EQ(zorv::json::to_json_text(support_send_body("IDEA", "hi", nlohmann::json{{"arch", "x86_64"}})),
            R"({"appVersion":"0.3.0","diagnostics":{"arch":"x86_64"},"kind":"IDEA","platform":"linux","text":"hi"})");
}

}  // namespace
}  // namespace zorv::services
