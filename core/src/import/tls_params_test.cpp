/*
 * Runs the server-object reader over a table of queries, then tries each accepted fingerprint and
 * the predicate for set parameters. A helper folds both outcomes into one string: the JSON text on
 * success, the error code and detail on failure. One table column can thus hold either, and since
 * the whole object is compared, an extra or missing member fails a row just as a wrong value does.
 */
#include "import/tls_params.hpp"

#include <gtest/gtest.h>

#include "json/json_text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// The port is fixed at 443, which the expected texts repeat. A "-" stands for an error without a
// detail, so it can't be mistaken for an empty one.
std::string server_text(bool tls, const QueryMap& query, std::string_view host = "h.example") {
  const auto server = read_tls_params(host, 443, tls, query);
  if (!server) {
    return std::string(import_error_code_name(server.error().code)) + " " + server.error().detail.value_or("-");
  }
  return zorv::json::to_json_text(*server);
}

TEST(ReadTlsParams, Table) {
  struct Case {
    const char* name;
    bool tls;
    QueryMap query;
    // Either a JSON object, recognised by its leading "{", or a refusal such as "INVALID_VALUE
    // sni", which is compared as it stands.
    std::string want;
  };
  // The members present in each successful result, without braces, so that rows can put further
  // members on either side. The host and port must match what the helper passes by default.
  const std::string base = R"("host":"h.example","ipv6Ready":false,"port":443,"udpReady":true)";
  // The first row holds an "sni", an "alpn" and an "fp" that would each be refused with TLS, and
  // shows that none is read without it. In "refused keys in order" the query has "ech",
  // "packetencoding" and "sid", and "sid" is named because it comes first in the reader's own
  // list. A single space is enough to refuse "pbk" but not "pcs". The last row has three bad
  // values and expects the "sni" error, the earliest check.
  const Case cases[] = {
      {"no tls ignores tls keys",
       false,
       {{"sni", "bad sni"}, {"alpn", "h2;"}, {"fp", "Chrome"}, {"insecure", "1"}},
       "{" + base + "}"},
      {"no tls still refuses pbk", false, {{"pbk", "k"}}, "UNSUPPORTED_OPTION pbk"},
      {"empty pbk passes", false, {{"pbk", ""}}, "{" + base + "}"},
      {"pbk of one space refused", false, {{"pbk", " "}}, "UNSUPPORTED_OPTION pbk"},
      {"pcs of one space passes", false, {{"pcs", " "}}, "{" + base + "}"},
      {"pbk before pcs", true, {{"pcs", "x"}, {"pbk", "y"}}, "UNSUPPORTED_OPTION pbk"},
      {"refused keys in order", true, {{"ech", "1"}, {"sid", "ab"}, {"packetencoding", "x"}}, "UNSUPPORTED_OPTION sid"},
      {"pinsha256", true, {{"pinsha256", "x"}}, "UNSUPPORTED_OPTION pinsha256"},
      {"vcn", true, {{"vcn", "x"}}, "UNSUPPORTED_OPTION vcn"},
      {"tls defaults", true, {}, R"({"allowInsecure":false,)" + base + R"(,"sni":"h.example"})"},
      {"host param as sni",
       true,
       {{"host", "cdn.example"}},
       R"({"allowInsecure":false,)" + base + R"(,"sni":"cdn.example"})"},
      {"empty sni falls back to host param",
       true,
       {{"sni", ""}, {"host", "cdn.example"}},
       R"({"allowInsecure":false,)" + base + R"(,"sni":"cdn.example"})"},
      {"invalid host param passed over",
       true,
       {{"host", "cdn example"}},
       R"({"allowInsecure":false,)" + base + R"(,"sni":"h.example"})"},
      {"blank sni checked without fallback", true, {{"sni", "  "}, {"host", "cdn.example"}}, "INVALID_VALUE sni"},
      {"ipv6 sni accepted",
       true,
       {{"sni", "2001:db8::1"}},
       R"({"allowInsecure":false,)" + base + R"(,"sni":"2001:db8::1"})"},
      {"insecure any of three",
       true,
       {{"insecure", "0"}, {"allowinsecure", "YES"}},
       R"({"allowInsecure":true,)" + base + R"(,"sni":"h.example"})"},
      {"insecure on is false",
       true,
       {{"insecure", "on"}},
       R"({"allowInsecure":false,)" + base + R"(,"sni":"h.example"})"},
      {"alpn list",
       true,
       {{"alpn", "h2, http/1.1"}},
       R"({"allowInsecure":false,"alpn":["h2","http/1.1"],)" + base + R"(,"sni":"h.example"})"},
      {"alpn commas only", true, {{"alpn", ",,"}}, R"({"allowInsecure":false,)" + base + R"(,"sni":"h.example"})"},
      {"alpn semicolon", true, {{"alpn", "h2;x"}}, "INVALID_VALUE alpn"},
      {"alpn 33 chars", true, {{"alpn", std::string(33, 'a')}}, "INVALID_VALUE alpn"},
      {"fp chrome",
       true,
       {{"fp", "chrome"}},
       R"({"allowInsecure":false,"fp":"chrome",)" + base + R"(,"sni":"h.example"})"},
      {"fp Chrome", true, {{"fp", "Chrome"}}, "UNSUPPORTED_OPTION fp"},
      {"fp empty", true, {{"fp", ""}}, R"({"allowInsecure":false,)" + base + R"(,"sni":"h.example"})"},
      {"sni before alpn before fp", true, {{"sni", "-x"}, {"alpn", ";"}, {"fp", "X"}}, "INVALID_VALUE sni"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Expected objects are written by hand in any order; compare as sorted compact text.
    const std::string want = c.want.starts_with("{") ? zorv::json::to_json_text(nlohmann::json::parse(c.want)) : c.want;
    EXPECT_EQ(server_text(c.tls, c.query), want);
  }
}

// Looping over the header's list means a new fingerprint is covered without an edit here; the
// streamed name tells which one failed.
TEST(ReadTlsParams, EveryAcceptedFingerprint) {
  for (std::string_view fp : kAcceptedFingerprints) {
    EXPECT_TRUE(read_tls_params("h.example", 1, true, {{"fp", std::string(fp)}}).ok()) << fp;
  }
}

// "sni" is blank and "fp" is absent, so both are unset. " No " is trimmed and lowered before it is
// compared, and "off" is not one of the false words, so it counts as set.
TEST(IsTlsParamSet, NonBlankAndNotFalseForInsecureKeys) {
  const QueryMap query = {
      {"sni", " "}, {"alpn", "h2"}, {"insecure", " No "}, {"allowinsecure", "off"}, {"allow_insecure", "0"}};
  EXPECT_FALSE(is_tls_param_set(query, "sni"));
  EXPECT_TRUE(is_tls_param_set(query, "alpn"));
  EXPECT_FALSE(is_tls_param_set(query, "insecure"));
  EXPECT_TRUE(is_tls_param_set(query, "allowinsecure"));
  EXPECT_FALSE(is_tls_param_set(query, "allow_insecure"));
  EXPECT_FALSE(is_tls_param_set(query, "fp"));
}

}  // namespace
}  // namespace zorv::importer
