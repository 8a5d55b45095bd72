#include "attempts/report_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text.hpp"

namespace zorv::attempts {
namespace {

using nlohmann::json;

TEST(TransportLabel, NamesXrayByNetworkAndSecurityAndCleansOtherTransports) {
  struct Case {
    std::string_view name;
    json payload;
    std::string want;
  };
  const Case cases[] = {
      {"xray without network or security", {{"transport", "XRAY"}, {"config", json::object()}}, "VLESS_REALITY"},
      {"xray tcp with tls", {{"transport", "XRAY"}, {"config", {{"network", "tcp"}, {"security", "tls"}}}}, "VLESS"},
      {"xray ws", {{"transport", "XRAY"}, {"config", {{"network", "ws"}, {"security", "tls"}}}}, "VLESS_WS"},
      {"xray grpc", {{"transport", "XRAY"}, {"config", {{"network", "grpc"}}}}, "VLESS_GRPC"},
      {"xray xhttp", {{"transport", "XRAY"}, {"config", {{"network", "xhttp"}}}}, "VLESS_XHTTP"},
      {"xray httpupgrade", {{"transport", "XRAY"}, {"config", {{"network", "httpupgrade"}}}}, "VLESS_HTTPUPGRADE"},
      {"xray security not a text", {{"transport", "XRAY"}, {"config", {{"security", 5}}}}, "VLESS_REALITY"},
      {"xray without config", {{"transport", "XRAY"}}, "VLESS_REALITY"},
      {"lower-case xray is no xray", {{"transport", "xray"}}, "XRAY"},
      {"lower case upper-cased", {{"transport", "hysteria2"}}, "HYSTERIA2"},
      {"punctuation dropped", {{"transport", "wg-2.0"}}, "WG20"},
      {"underscore kept", {{"transport", "a_b"}}, "A_B"},
      {"no transport", {{"config", json::object()}}, "OTHER"},
      {"transport not a text", {{"transport", 3}}, "OTHER"},
      {"nothing kept", {{"transport", "-.-"}}, ""},
      {"cut after 32 kept",
       {{"transport", std::string(20, 'a') + "-" + std::string(20, 'b')}},
       std::string(20, 'A') + std::string(12, 'B')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transport_label(c.payload), c.want);
  }
}

TEST(ReadEndpoint, PeerEndpointFirstThenServerHost) {
  struct Case {
    std::string_view name;
    json config;
    std::optional<Endpoint> want;
  };
  const Case cases[] = {
      {"bracketed IPv6", {{"peer", {{"endpoint", "[2001:db8::1]:51820"}}}}, Endpoint{"2001:db8::1", 51820}},
      {"no colon: all host", {{"peer", {{"endpoint", "vpn.example"}}}}, Endpoint{"vpn.example", std::nullopt}},
      {"signed port", {{"peer", {{"endpoint", "h:+443"}}}}, Endpoint{"h", 443}},
      {"lone sign", {{"peer", {{"endpoint", "h:-"}}}}, Endpoint{"h", std::nullopt}},
      {"empty port", {{"peer", {{"endpoint", "h:"}}}}, Endpoint{"h", std::nullopt}},
      {"port not digits", {{"peer", {{"endpoint", "h:44x"}}}}, Endpoint{"h", std::nullopt}},
      {"port overflows", {{"peer", {{"endpoint", "h:9223372036854775808"}}}}, Endpoint{"h", std::nullopt}},
      {"server host and port", {{"server", {{"host", "s.example"}, {"port", 443}}}}, Endpoint{"s.example", 443}},
      {"server port as text", {{"server", {{"host", "s"}, {"port", "443"}}}}, Endpoint{"s", std::nullopt}},
      {"server port beyond i64",
       {{"server", {{"host", "s"}, {"port", 18446744073709551615u}}}},
       Endpoint{"s", std::nullopt}},
      {"endpoint not a text falls back",
       {{"peer", {{"endpoint", 5}}}, {"server", {{"host", "s"}}}},
       Endpoint{"s", std::nullopt}},
      {"no host", {{"server", {{"port", 443}}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_endpoint(json{{"transport", "WG"}, {"config", c.config}}), c.want);
  }
  EXPECT_EQ(read_endpoint(json{{"config", "not an object"}}), std::nullopt);
}

TEST(TransportDetails, TakesWhatTheServerBlockNamesAndObfsForHysteria2Only) {
  const json tls_payload = {
      {"transport", "TROJAN"},
      {"config", {{"server", {{"sni", "a.example"}, {"alpn", {"h2", "http/1.1", "h3", "x", "y"}}, {"fp", "chrome"}}}}}};
  EXPECT_EQ(transport_details(tls_payload),
            json({{"sni", "a.example"}, {"alpn", {"h2", "http/1.1", "h3", "x"}}, {"fingerprint", "chrome"}}));

  EXPECT_EQ(transport_details(json{{"transport", "HYSTERIA2"}, {"config", {{"obfs", nullptr}}}}),
            json({{"obfs", true}}));
  EXPECT_EQ(transport_details(json{{"transport", "HYSTERIA2"}, {"config", {{"server", {{"obfs", nullptr}}}}}}),
            json({{"obfs", true}}));
  EXPECT_EQ(transport_details(json{{"transport", "HYSTERIA2"}, {"config", json::object()}}), json({{"obfs", false}}));
  EXPECT_EQ(transport_details(json{{"transport", "TUIC"}, {"config", {{"obfs", "x"}}}}), json::object());
}

TEST(NodeLabel, NameBeforeTheLastSeparatorWithoutMarkupOrControls) {
  struct Case {
    std::string_view name, display, want;
  };
  const Case cases[] = {
      {"last separator splits", "Germany \u00B7 Frankfurt \u00B7 3", "Germany \u00B7 Frankfurt"},
      {"no separator: whole name", "Frankfurt", "Frankfurt"},
      {"controls, C1 and angle brackets dropped", "Fr\tank\u0085<b>furt</b>", "Frankbfurt/b"},
      {"nothing left", "<> \u00B7 x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(node_label(c.display), c.want);
  }
  // 64 characters counted after dropping, in characters, not bytes.
  const std::string long_name = "<" + std::string(70, 'x');
  EXPECT_EQ(node_label(long_name), std::string(64, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 70; ++i) cyrillic += "\u0416";
  EXPECT_EQ(text::count_scalars(node_label(cyrillic)), 64u);
}

TEST(ClassifyEngineError, FirstRuleThatHoldsWins) {
  struct Case {
    std::string_view text, want;
  };
  const Case cases[] = {
      {"REALITY: processed invalid connection", "reality_verify_failed"},
      {"reality verification failed", "reality_verify_failed"},
      {"tls handshake timeout", "tls_handshake_timeout"},
      {"remote error: tls: bad certificate", "tls_handshake_failed"},
      {"TLS Handshake error", "tls_handshake_failed"},
      {"timeout: no recent network activity", "quic_handshake_timeout"},
      {"QUIC dial timeout", "quic_handshake_timeout"},
      {"authentication failed, status code: 401", "auth_rejected"},
      {"auth rejected", "auth_rejected"},
      {"dial tcp 1.2.3.4:443: connect: connection refused", "connection_refused"},
      {"connect: network is unreachable", "network_unreachable"},
      {"connect: no route to host", "network_unreachable"},
      {"lookup vpn.example: no such host", "dns_failed"},
      {"DNS query failed", "dns_failed"},
      {"dial tcp 203.0.113.7:443: i/o timeout", "dial_timeout"},
      {"dial: operation timeout", "dial_timeout"},
      {"unexpected EOF", "eof_reset"},
      {"read: connection reset by peer", "eof_reset"},
      {"write: broken pipe", "eof_reset"},
      {"lookupfailed", "other"},
      {"", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(classify_engine_error(c.text), c.want);
  }
}

TEST(ClientTimeText, UtcWithMillisecondsZeroPadded) {
  EXPECT_EQ(client_time_text(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(client_time_text(1'700'000'000'007), "2023-11-14T22:13:20.007Z");
  EXPECT_EQ(client_time_text(951'782'400'999), "2000-02-29T00:00:00.999Z");
}

TEST(ClampReportMs, StaysWithinZeroAndTenMinutes) {
  EXPECT_EQ(clamp_report_ms(-5), 0);
  EXPECT_EQ(clamp_report_ms(600'000), 600'000);
  EXPECT_EQ(clamp_report_ms(900'000), 600'000);
}

}  // namespace
}  // namespace zorv::attempts
