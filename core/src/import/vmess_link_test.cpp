#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/config_payload.hpp"
#include "import/handlers.hpp"
#include "import/import_config.hpp"
#include "import/link_test_support.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

using nlohmann::json;
using testing::describe;

std::string base64(std::string_view bytes, bool url_safe = false) {
  const char* alphabet = url_safe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                  : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(alphabet[(n >> shift) & 63]);
  }
  if (const std::size_t left = bytes.size() - i; left > 0) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(left == 2 ? alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string link_of_text(std::string_view body_text) { return "vmess://" + base64(body_text); }
std::string link_of(const json& body) { return link_of_text(body.dump()); }

constexpr std::string_view kUuid = "b831381d-6324-4d53-ad4f-8cda48b30811";

// What common generators write: WebSocket over TLS, every value a string.
json standard_body() {
  return {{"v", "2"},
          {"ps", "Frankfurt 1"},
          {"add", "de1.example.net"},
          {"port", "443"},
          {"id", kUuid},
          {"aid", "0"},
          {"scy", "auto"},
          {"net", "ws"},
          {"type", "none"},
          {"host", "cdn.example.net"},
          {"path", "/vm?ed=2048"},
          {"tls", "tls"},
          {"sni", "de1.example.net"},
          {"alpn", "h2,http/1.1"},
          {"fp", "chrome"}};
}

json with(json body, const json& changes) {
  for (const auto& [key, value] : changes.items()) {
    if (value.is_discarded()) {
      body.erase(key);
    } else {
      body[key] = value;
    }
  }
  return body;
}

std::string payload_text(const ImportResult& result) { return config_payload_text(result->payload); }

TEST(VmessLink, StandardBodyImports) {
  const ImportResult result = import_vmess_link(link_of(standard_body()));
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(payload_text(result),
            R"({"config":{"alterId":0,"network":"ws","protocol":"vmess","security":"tls",)"
            R"("server":{"allowInsecure":false,"alpn":["h2","http/1.1"],"fp":"chrome","host":"de1.example.net",)"
            R"("ipv6Ready":false,"port":443,"sni":"de1.example.net","udpReady":true},"transport":"VMESS",)"
            R"("user":{"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811"},"vmessSecurity":"auto",)"
            R"("websocket":{"early_data_header_name":"Sec-WebSocket-Protocol","headers":{"Host":"cdn.example.net"},)"
            R"("max_early_data":2048,"path":"/vm","type":"ws"}},"transport":"VMESS"})");
  EXPECT_EQ(result->transport, PayloadTransport::kVmess);
  EXPECT_EQ(result->suggested_name, "Frankfurt 1");
  EXPECT_EQ(result->endpoint_label, "de1.example.net:443");
  EXPECT_EQ(result->protocol_display_name, "VMess");
  EXPECT_FALSE(result->insecure_tls);
  EXPECT_FALSE(result->requires_credentials);
  EXPECT_TRUE(result->ignored_parameters.empty());
}

TEST(VmessLink, EncodingsAndNumberFormsGiveTheSamePayload) {
  const std::string expected = payload_text(import_vmess_link(link_of(standard_body())));
  const json numeric = with(standard_body(), {{"port", 443}, {"aid", 0}, {"v", 2}});
  const std::string text = standard_body().dump();
  std::string unpadded = base64(text, /*url_safe=*/true);
  while (unpadded.back() == '=') unpadded.pop_back();
  struct Case {
    std::string_view name;
    std::string link;
  };
  const Case cases[] = {
      {"numbers instead of strings", link_of(numeric)},
      {"url-safe alphabet without padding", "vmess://" + unpadded},
      {"scheme in upper case", "VMESS://" + base64(text)},
      {"white space around the object", link_of_text(" \r\n\t" + text + "\n ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(c.link);
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(payload_text(result), expected);
  }
}

struct VmessRefusal {
  std::string_view name;
  json changes;  // a discarded value removes the key
  ImportErrorCode code;
  std::string detail;
};

void expect_refusals(const json& base, std::initializer_list<VmessRefusal> cases) {
  for (const VmessRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(link_of(with(base, c.changes)));
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), describe(import_error(c.code, c.detail)));
  }
}

const json kDiscarded = json(json::value_t::discarded);

TEST(VmessLink, PortMustBeOneTo65535) {
  expect_refusals(standard_body(), {
                                       {"zero", {{"port", "0"}}, INVALID_VALUE, "port"},
                                       {"too large", {{"port", "65536"}}, INVALID_VALUE, "port"},
                                       {"leading space", {{"port", " 443"}}, INVALID_VALUE, "port"},
                                       {"fraction", {{"port", 443.5}}, INVALID_VALUE, "port"},
                                       {"integral float", {{"port", 443.0}}, INVALID_VALUE, "port"},
                                       {"negative", {{"port", -443}}, INVALID_VALUE, "port"},
                                       {"missing", {{"port", kDiscarded}}, INVALID_VALUE, "port"},
                                       {"array", {{"port", json::array({443})}}, INVALID_VALUE, "port"},
                                       {"boolean", {{"port", true}}, INVALID_VALUE, "port"},
                                   });
  for (const json& port : {json("+443"), json("00443"), json(443u)}) {
    SCOPED_TRACE(port.dump());
    const ImportResult result = import_vmess_link(link_of(with(standard_body(), {{"port", port}})));
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->endpoint_label, "de1.example.net:443");
  }
}

TEST(VmessLink, RefusesWhatTheTunnelCannotHonour) {
  expect_refusals(standard_body(),
                  {
                      {"version 3", {{"v", "3"}}, UNSUPPORTED_OPTION, "v"},
                      {"version 2.0 as a number", {{"v", 2.0}}, UNSUPPORTED_OPTION, "v"},
                      {"version as a boolean", {{"v", true}}, INVALID_VALUE, "v"},
                      {"no address", {{"add", kDiscarded}}, MISSING_FIELD, "add"},
                      {"address with a space", {{"add", "de1 example"}}, INVALID_VALUE, "add"},
                      {"address padded", {{"add", " de1.example.net"}}, INVALID_VALUE, "add"},
                      {"uuid without dashes", {{"id", "b831381d63244d53ad4f8cda48b30811"}}, INVALID_VALUE, "id"},
                      {"uuid with a dash moved", {{"id", "b831381d6-324-4d53-ad4f-8cda48b30811"}}, INVALID_VALUE, "id"},
                      {"network h2", {{"net", "h2"}}, UNSUPPORTED_OPTION, "net"},
                      {"network xhttp", {{"net", "xhttp"}}, UNSUPPORTED_OPTION, "net"},
                      {"network with a space", {{"net", " ws"}}, UNSUPPORTED_OPTION, "net"},
                      {"http header on tcp", {{"net", "tcp"}, {"type", "http"}}, UNSUPPORTED_OPTION, "type"},
                      {"reality security", {{"tls", "reality"}}, UNSUPPORTED_OPTION, "tls"},
                      {"cipher outside the list", {{"scy", "aes-256-cfb"}}, UNSUPPORTED_OPTION, "scy"},
                      {"alter id too large", {{"aid", 65536}}, INVALID_VALUE, "aid"},
                      {"alter id negative", {{"aid", "-1"}}, INVALID_VALUE, "aid"},
                      {"public key in upper case", {{"PBK", "abc"}}, UNSUPPORTED_OPTION, "pbk"},
                      {"short id", {{"sid", 12}}, UNSUPPORTED_OPTION, "sid"},
                      {"pin before a bad version", {{"pinSHA256", "x"}, {"v", "9"}}, UNSUPPORTED_OPTION, "pinsha256"},
                      {"host as an array", {{"host", json::array({"a"})}}, INVALID_VALUE, "host"},
                      {"sni as a boolean", {{"sni", true}}, INVALID_VALUE, "sni"},
                      {"path as an object", {{"path", json::object({{"a", 1}})}}, INVALID_VALUE, "path"},
                      {"fingerprint outside the list", {{"fp", "Chrome"}}, UNSUPPORTED_OPTION, "fp"},
                      {"certificate pin", {{"pcs", "ab:cd"}}, UNSUPPORTED_OPTION, "pcs"},
                      {"bad sni", {{"sni", "a b"}}, INVALID_VALUE, "sni"},
                      {"early data twice", {{"ed", "10"}}, INVALID_VALUE, "ed"},
                  });
}

TEST(VmessLink, ChecksInTheirFixedOrder) {
  expect_refusals(standard_body(),
                  {
                      {"network before cipher", {{"net", "h2"}, {"scy", "bad"}}, UNSUPPORTED_OPTION, "net"},
                      {"port before id", {{"port", "0"}, {"id", "x"}}, INVALID_VALUE, "port"},
                      {"boolean name waits for the network", {{"ps", true}, {"net", "h2"}}, UNSUPPORTED_OPTION, "net"},
                      {"boolean name waits for the tls reader", {{"ps", true}, {"fp", "x"}}, UNSUPPORTED_OPTION, "fp"},
                      {"boolean name last", {{"ps", true}}, INVALID_VALUE, "ps"},
                      {"pin without tls", {{"tls", ""}, {"vcn", "x"}}, UNSUPPORTED_OPTION, "vcn"},
                  });
}

TEST(VmessLink, AcceptsHarmlessVariants) {
  struct Case {
    std::string_view name;
    json changes;
    std::string_view network;
  };
  const Case cases[] = {
      {"no version", {{"v", kDiscarded}}, "ws"},
      {"raw in upper case", {{"net", "RAW"}, {"path", kDiscarded}}, "tcp"},
      {"empty network", {{"net", ""}, {"path", kDiscarded}}, "tcp"},
      {"tcp with header none", {{"net", "tcp"}, {"type", "none"}, {"path", kDiscarded}}, "tcp"},
      {"empty public key", {{"pbk", ""}, {"sid", nullptr}}, "ws"},
      {"http upgrade", {{"net", "httpupgrade"}, {"path", "/up"}}, "httpupgrade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(link_of(with(standard_body(), c.changes)));
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->payload["config"]["network"], c.network);
    EXPECT_TRUE(result->ignored_parameters.empty()) << json(result->ignored_parameters).dump();
  }
}

TEST(VmessLink, CipherIsLowerCasedAndDefaultsToAuto) {
  const ImportResult upper = import_vmess_link(link_of(with(standard_body(), {{"scy", "AES-128-GCM"}})));
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->payload["config"]["vmessSecurity"], "aes-128-gcm");
  const ImportResult empty = import_vmess_link(link_of(with(standard_body(), {{"scy", ""}, {"aid", ""}})));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->payload["config"]["vmessSecurity"], "auto");
  EXPECT_EQ(empty->payload["config"]["alterId"], 0);
}

json grpc_body() {
  return with(standard_body(), {{"net", "grpc"}, {"path", "tunnel"}, {"type", "gun"}, {"host", kDiscarded}});
}

TEST(VmessLink, GrpcTakesServiceNameAuthorityAndModeFromTheBody) {
  const ImportResult plain = import_vmess_link(link_of(grpc_body()));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->payload["config"]["grpc"], json({{"type", "grpc"}, {"service_name", "tunnel"}}));
  EXPECT_EQ(plain->protocol_display_name, "VMess gRPC");

  const ImportResult same_authority = import_vmess_link(link_of(with(grpc_body(), {{"host", "de1.example.net"}})));
  ASSERT_TRUE(same_authority);
  EXPECT_FALSE(same_authority->payload["config"]["grpc"].contains("authority"));

  expect_refusals(
      grpc_body(),
      {
          {"authority differs from sni", {{"host", "cdn.example.net"}}, UNSUPPORTED_OPTION, "authority"},
          {"authority without tls", {{"tls", ""}, {"host", "de1.example.net"}}, UNSUPPORTED_OPTION, "authority"},
          {"multi mode", {{"type", "multi"}}, UNSUPPORTED_OPTION, "mode=multi"},
          {"unknown mode", {{"type", "http"}}, UNSUPPORTED_OPTION, "mode"},
          {"service name with a slash", {{"path", "/tunnel"}}, UNSUPPORTED_OPTION, "serviceName"},
      });
}

TEST(VmessLink, ReportsUnusedKeysSortedAndOnce) {
  struct Case {
    std::string_view name;
    json changes;
    std::vector<std::string> ignored;
  };
  const json no_tls = with(standard_body(), {{"tls", "none"}, {"alpn", kDiscarded}, {"fp", kDiscarded}});
  const Case cases[] = {
      {"unknown keys with values, not blank ones",
       {{"zeta", 1}, {"alpha", "x"}, {"blank", " "}, {"nothing", nullptr}, {"Host", "a"}},
       {"Host", "alpha", "zeta"}},
      {"header type over ws", {{"type", "http"}}, {"type"}},
      {"tcp keeps no path or early data", {{"net", "tcp"}, {"eh", "X-Ed"}}, {"eh", "path"}},
      {"tls keys without tls",
       {{"tls", ""}, {"insecure", "1"}, {"allowInsecure", true}},
       {"allowInsecure", "alpn", "fp", "insecure", "sni"}},
      {"insecure switched off without tls",
       {{"tls", ""}, {"allowInsecure", "false"}, {"alpn", kDiscarded}, {"fp", kDiscarded}, {"sni", kDiscarded}},
       {}},
      {"tcp without tls drops host",
       {{"tls", ""},
        {"net", "tcp"},
        {"path", kDiscarded},
        {"alpn", kDiscarded},
        {"fp", kDiscarded},
        {"sni", kDiscarded}},
       {"host"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(link_of(with(standard_body(), c.changes)));
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->ignored_parameters, c.ignored);
  }
  EXPECT_TRUE(import_vmess_link(link_of(no_tls)));
}

TEST(VmessLink, CamelCaseAllowInsecureWins) {
  struct Case {
    std::string_view name;
    json changes;
    bool insecure;
  };
  const Case cases[] = {
      {"lower case alone", {{"allowinsecure", "1"}}, true},
      {"camel case false beats lower case true", {{"allowinsecure", "1"}, {"allowInsecure", false}}, false},
      {"camel case true beats lower case false", {{"allowinsecure", false}, {"allowInsecure", "true"}}, true},
      {"blank camel case leaves lower case", {{"allowinsecure", true}, {"allowInsecure", ""}}, true},
      {"insecure as a boolean", {{"insecure", true}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(link_of(with(standard_body(), c.changes)));
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->insecure_tls, c.insecure);
    EXPECT_EQ(result->payload["config"]["server"]["allowInsecure"], c.insecure);
  }
}

TEST(VmessLink, NameFallsBackToDisplayNameAndAddress) {
  const ImportResult blank = import_vmess_link(link_of(with(grpc_body(), {{"ps", " \t"}})));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->suggested_name, "VMess gRPC de1.example.net");
  const ImportResult number = import_vmess_link(link_of(with(standard_body(), {{"ps", 7}})));
  ASSERT_TRUE(number);
  EXPECT_EQ(number->suggested_name, "7");
  const ImportResult v6 = import_vmess_link(link_of(with(standard_body(), {{"add", "2001:db8::1"}, {"ps", ""}})));
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->endpoint_label, "[2001:db8::1]:443");
  EXPECT_EQ(v6->suggested_name, "VMess 2001:db8::1");
}

TEST(VmessLink, MalformedBodies) {
  const std::string text = standard_body().dump();
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string_view name;
    std::string link;
  };
  const Case cases[] = {
      {"not base64", "vmess://not base64"},
      {"empty", "vmess://"},
      {"name fragment behind the body", link_of(standard_body()) + "#name"},
      {"byte-order mark", link_of_text("\xEF\xBB\xBF" + text)},
      {"not utf-8", link_of_text("{\"ps\":\"\xFF\"}")},
      {"array", link_of_text("[1]")},
      {"string", link_of_text("\"x\"")},
      {"trailing text", link_of_text(text + "x")},
      {"two objects", link_of_text(text + text)},
      {"NUL and junk after the body", link_of_text(text + std::string("\0junk", 5))},
      {"truncated", link_of_text(text.substr(0, text.size() - 1))},
      {"form feed around", link_of_text("\f" + text)},
      {"nested 129 deep", link_of_text("{\"x\":" + nested(128) + "}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_vmess_link(c.link);
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), describe(import_error(MALFORMED)));
  }
  // 128 levels are still a body; the unknown key is merely listed.
  std::string deep = text;
  deep.insert(1, "\"x\":" + nested(127) + ",");
  const ImportResult result = import_vmess_link(link_of_text(deep));
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->ignored_parameters, std::vector<std::string>{"x"});
}

TEST(VmessLink, ReachedThroughImportConfig) {
  const ImportResult result = import_config("\n  " + link_of(standard_body()) + "  \n");
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->transport, PayloadTransport::kVmess);
}

TEST(VmessLink, TruncatedAndRandomLinksNeverCrash) {
  const std::string link = link_of(standard_body());
  const std::size_t unpadded_length = link.find_last_not_of('=') + 1;
  for (std::size_t length = 0; length <= link.size(); ++length) {
    const ImportResult result = import_vmess_link(std::string_view(link).substr(0, length));
    EXPECT_EQ(static_cast<bool>(result), length >= unpadded_length) << length;
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string body(round % 64, '\0');
    for (char& c : body) c = static_cast<char>(byte(random));
    const ImportResult raw = import_vmess_link(link_of_text(body));
    EXPECT_FALSE(raw);
    // Valid JSON with random values in every key.
    json fuzzed = standard_body();
    for (auto& [key, value] : fuzzed.items()) {
      if (byte(random) < 40) value = body.size() % 2 ? json(byte(random)) : json(text::to_valid_utf8(body));
    }
    (void)import_vmess_link(link_of(fuzzed));
  }
}

}  // namespace
}  // namespace zorv::importer
