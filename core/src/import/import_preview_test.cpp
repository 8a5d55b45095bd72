/*
 * Checks the texts and records an import hands to its callers: protocol names, the finished
 * preview, the JSON for the page, the error names and the stored payload. Most expectations are
 * whole strings, so a changed word, member or member order fails a test. The link tests build a
 * ShareLink by hand and pass it straight to finish_link_import, so no link parsing is involved.
 */
#include "import/import_preview.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "import/config_payload.hpp"
#include "import/import_error.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;
using nlohmann::json;

TEST(ProtocolDisplayName, FirstMatchingRow) {
  struct Case {
    PayloadTransport transport;
    json config;
    const char* want;
  };
  // The rows with only "security" rely on the network falling back to tcp. The row with 5 and true
  // has the wrong type for both keys and must read like an empty config, hence "VLESS Reality".
  // Hysteria2 with grpc shows that the network is ignored outside VLESS, VMess and Trojan.
  const Case cases[] = {
      {PayloadTransport::kXray, {{"network", "ws"}, {"security", "tls"}}, "VLESS WebSocket + TLS"},
      {PayloadTransport::kXray, {{"network", "ws"}, {"security", "none"}}, "VLESS WebSocket"},
      {PayloadTransport::kXray, {{"network", "grpc"}, {"security", "reality"}}, "VLESS Reality gRPC"},
      {PayloadTransport::kXray, {{"network", "grpc"}, {"security", "tls"}}, "VLESS gRPC"},
      {PayloadTransport::kXray, {{"network", "httpupgrade"}, {"security", "tls"}}, "VLESS HTTPUpgrade"},
      {PayloadTransport::kXray, {{"security", "tls"}}, "VLESS TLS"},
      {PayloadTransport::kXray, {{"security", "reality"}}, "VLESS Reality"},
      {PayloadTransport::kXray, {{"network", 5}, {"security", true}}, "VLESS Reality"},
      {PayloadTransport::kVmess, {{"network", "ws"}}, "VMess"},
      {PayloadTransport::kVmess, {{"network", "grpc"}}, "VMess gRPC"},
      {PayloadTransport::kTrojan, {{"network", "httpupgrade"}}, "Trojan HTTPUpgrade"},
      {PayloadTransport::kTrojan, {{"network", "ws"}}, "Trojan WebSocket"},
      {PayloadTransport::kTrojan, {{"network", "tcp"}}, "Trojan"},
      {PayloadTransport::kHysteria2, {{"network", "grpc"}}, "Hysteria2"},
      {PayloadTransport::kTuic, json::object(), "TUIC"},
      {PayloadTransport::kShadowsocks, json::object(), "Shadowsocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(protocol_display_name(c.transport, c.config), c.want);
  }
}

// Sets just the three fields that finish_link_import reads; the others keep their defaults.
ShareLink share_link_with(std::string host, std::optional<std::string> fragment, QueryMap query = {}) {
  ShareLink link;
  link.host = std::move(host);
  link.fragment = std::move(fragment);
  link.query = std::move(query);
  return link;
}

TEST(FinishLinkImport, NameLabelAndIgnoredParameters) {
  constexpr std::array<std::string_view, 1> kKnown = {"sni"};
  // The keys are given out of order on purpose: "sni" is known and drops out, and the rest must
  // come back sorted as aa, zz. "aa" is listed although its value is empty, because only the key
  // decides.
  const ShareLink link = share_link_with("h.example", std::nullopt, {{"zz", "1"}, {"sni", "x"}, {"aa", ""}});
  const ImportPreview preview = finish_link_import(link, PayloadTransport::kTrojan, json{{"network", "tcp"}}, 443,
                                                   collect_known_params({kKnown}), true);
  EXPECT_EQ(preview.suggested_name, "Trojan h.example");
  EXPECT_EQ(preview.endpoint_label, "h.example:443");
  EXPECT_EQ(preview.ignored_parameters, (std::vector<std::string>{"aa", "zz"}));
  EXPECT_TRUE(preview.insecure_tls);
  EXPECT_FALSE(preview.requires_credentials);
  EXPECT_EQ(preview.transport, PayloadTransport::kTrojan);
  EXPECT_EQ(config_payload_text(preview.payload), R"({"config":{"network":"tcp"},"transport":"TROJAN"})");

  // The fragment is present but holds only control characters and blanks, so the name falls back
  // to the protocol and host. The host has colons: bare in the name, bracketed in the label.
  const ImportPreview blank_fragment = finish_link_import(
      share_link_with("2001:db8::1", "\x01\t \n"), PayloadTransport::kTrojan, json::object(), 8443, KnownKeys{}, false);
  EXPECT_EQ(blank_fragment.suggested_name, "Trojan 2001:db8::1");
  EXPECT_EQ(blank_fragment.endpoint_label, "[2001:db8::1]:8443");

  // The DEL byte is removed and the outer blanks are trimmed, while the inner blank stays, which
  // leaves "My node".
  const ImportPreview named = finish_link_import(share_link_with("h.example", " My\x7F node "), PayloadTransport::kTuic,
                                                 json::object(), 1, KnownKeys{}, false);
  EXPECT_EQ(named.suggested_name, "My node");
}

TEST(ImportPreviewPageJson, SevenMembersInOrderWithoutPayload) {
  ImportPreview preview = build_import_preview(PayloadTransport::kXray, json{{"security", "reality"}}, "Name",
                                               "h.example:443", false, {"alpn"});
  // Compares the full text, so it fails if a member is added, lost or moved, or if the payload
  // that build_import_preview has just filled gets into the page record.
  EXPECT_EQ(import_preview_page_json(preview).dump(),
            R"({"transport":"XRAY","suggestedName":"Name","endpointLabel":"h.example:443","insecureTls":false,)"
            R"("ignoredParameters":["alpn"],"protocolDisplayName":"VLESS Reality","requiresCredentials":false})");
}

TEST(ImportErrorPageJson, CodeNameAndDetailOrNull) {
  EXPECT_EQ(import_error_page_json(import_error(UNSUPPORTED_OPTION, "fp")).dump(),
            R"({"error":"UNSUPPORTED_OPTION","detail":"fp"})");
  // Without a detail the member is still written, as null, so the record has the same two members
  // either way.
  EXPECT_EQ(import_error_page_json(import_error(EMPTY)).dump(), R"({"error":"EMPTY","detail":null})");
}

// "UNSUPPORTED_OPTION" -> "UnsupportedOption": the same words, each capitalised, joined.
std::string capitalised_words_of(std::string_view code_name) {
  std::string out;
  bool word_start = true;
  for (char c : code_name) {
    if (c == '_') {
      word_start = true;
      continue;
    }
    // Expects upper-case input, since the first letter of a word is copied unchanged. TOO_LARGE
    // gives T, o, o, then the underscore marks a new word, then L, a, r, g, e: "TooLarge".
    out += word_start ? c : text::to_ascii_lower(c);
    word_start = false;
  }
  return out;
}

TEST(ImportErrorNames, EveryNameReadsBackAsItsCodeAndNoOtherTextDoes) {
  std::set<std::string_view> seen;
  // Walks the numeric values from 0 up to MALFORMED, so it depends on the codes being consecutive
  // and MALFORMED coming last; a code placed after it would not be visited.
  for (int value = 0; value <= static_cast<int>(MALFORMED); ++value) {
    const auto code = static_cast<ImportErrorCode>(value);
    const std::string_view name = import_error_code_name(code);
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(seen.insert(name).second) << "two codes share a name";
    EXPECT_EQ(parse_import_error_code_name(name), code);
    EXPECT_EQ(import_error_kind_name(code), capitalised_words_of(name));
  }
  // Exact text only: the kind name, another case or a prefix is no code name.
  for (std::string_view unknown : {"", "Empty", "empty", "EMPTY ", "TOO_", "MALFORMED_VALUE"}) {
    SCOPED_TRACE(std::string(unknown));
    EXPECT_EQ(parse_import_error_code_name(unknown), std::nullopt);
  }
}

TEST(ConfigPayload, SortedTextWhateverTheInsertionOrder) {
  // Both objects hold the same members, inserted in opposite order at both levels. nlohmann::json
  // keeps object keys sorted, so the two payload texts must be equal.
  json a = json::object();
  a["server"] = {{"port", 1}, {"host", "h"}};
  a["network"] = "tcp";
  json b = json::object();
  b["network"] = "tcp";
  b["server"] = {{"host", "h"}, {"port", 1}};
  EXPECT_EQ(config_payload_text(make_config_payload(PayloadTransport::kVmess, a)),
            config_payload_text(make_config_payload(PayloadTransport::kVmess, b)));

  // What make_config_payload builds must read back with the same transport. The reader takes the
  // transport name in its exact case, so "wg" is refused, and so is a config that is not an
  // object.
  const auto read = read_config_payload(make_config_payload(PayloadTransport::kWg, a));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->transport, PayloadTransport::kWg);
  EXPECT_EQ(read_config_payload(json{{"transport", "wg"}, {"config", json::object()}}), std::nullopt);
  EXPECT_EQ(read_config_payload(json{{"transport", "WG"}, {"config", "x"}}), std::nullopt);
}

}  // namespace
}  // namespace zorv::importer
