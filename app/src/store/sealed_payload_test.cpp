/*
 * Checks the associated texts, the round trip of a payload and the error code of each step that
 * can fail. One helper seals a catalog record, and the table tests alter copies of a record or
 * seal raw plaintext by hand, then compare the resulting code as text. Expected associated texts
 * are written out as literals, so a change in how they are joined shows up as a failure.
 */
#include "store/sealed_payload.hpp"

#include <string>

#include <gtest/gtest.h>

#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/sealed_test_support.hpp"

namespace zorv::store {
namespace {

using nlohmann::json;
using testing::seal_text;
using testing::test_key;

// Gives success a text of its own, so a table can hold passing and failing cases in one column.
std::string code_of(const Result<json>& r) { return r.ok() ? "OK" : std::string(r.error().code.text()); }

// Lists transport before config on purpose of the sorting check: the sealed text must come out
// with config first.
const json kPayload = {{"transport", "XRAY"}, {"config", {{"server", {{"host", "203.0.113.7"}, {"port", 443}}}}}};

// Seals with the same id, origin and format that it stores, which is what lets the record open.
ConfigRecord catalog_record(const VaultKey& key) {
  ConfigRecord r;
  r.config_id = "zorv-v1:XRAY:12:0";
  r.origin = RecordOrigin::kZorvManaged;
  r.payload_format = std::string(kCatalogPayloadFormat);
  auto sealed = seal_config_payload(key, r.config_id, /*user_imported=*/false, r.payload_format, kPayload);
  EXPECT_TRUE(sealed.ok());
  if (sealed) r.encrypted_payload = *sealed;
  return r;
}

TEST(SealedPayload, AssociatedDataTextsAreJoinedUnescaped) {
  EXPECT_EQ(config_payload_associated_data("zorv-v1:XRAY:12:0", RecordOrigin::kZorvManaged, "zorv-catalog-v2"),
            "zorv-v1:XRAY:12:0|ZORV_MANAGED|zorv-catalog-v2");
  // A separator inside the id passes through unchanged.
  EXPECT_EQ(config_payload_associated_data("a|b", RecordOrigin::kUserImported, "imported-connect-v1"),
            "a|b|USER_IMPORTED|imported-connect-v1");
  EXPECT_EQ(token_associated_data("account"), "account|TOKEN|token-v1");
  EXPECT_EQ(server_list_associated_data("list:0011223344556677"), "list:0011223344556677|SERVER_LIST|list-url-v1");
}

TEST(SealedPayload, SealsTheCompactSortedTextAndOpensToTheSameValue) {
  const VaultKey key = test_key(3);
  const ConfigRecord record = catalog_record(key);
  auto opened = open_config_payload(key, record);
  ASSERT_TRUE(opened.ok()) << opened.error().code;
  EXPECT_EQ(*opened, kPayload);

  // Opens the envelope without open_config_payload and with a literal text: a mistake shared by
  // sealing and opening would still pass the round trip above, but not this.
  auto plaintext = open_envelope(key, *decode_base64_strict(record.encrypted_payload),
                                 as_bytes("zorv-v1:XRAY:12:0|ZORV_MANAGED|zorv-catalog-v2"));
  ASSERT_TRUE(plaintext.ok());
  EXPECT_EQ(as_text(*plaintext), R"({"config":{"server":{"host":"203.0.113.7","port":443}},"transport":"XRAY"})");
}

// Each envelope opens only in its own place: identifier, kind and format all count.
TEST(SealedPayload, OpensOnlyWithItsExactIdKindFormatAndKey) {
  const VaultKey key = test_key(3);
  const ConfigRecord original = catalog_record(key);
  // The stripped case relies on an envelope whose length is not a multiple of three; otherwise
  // there would be no padding to remove and the record would still open.
  std::string unpadded = original.encrypted_payload;
  while (unpadded.ends_with('=')) unpadded.pop_back();

  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the unpadded text reaches them as
    // the second argument.
    void (*change)(ConfigRecord&, const std::string&);
    const char* want;
  };
  // The origin, id and format cases leave the envelope intact and fail at decryption. "QUJ" is not
  // a whole group of four characters, and "-_-_" has a valid length but the wrong alphabet. "AQID"
  // is valid base64 for the bytes 1, 2, 3, so it gets past decoding and is refused by the envelope
  // for its size.
  const Case cases[] = {
      {"unchanged", [](ConfigRecord&, const std::string&) {}, "OK"},
      {"origin changed to user-imported",
       [](ConfigRecord& r, const std::string&) { r.origin = RecordOrigin::kUserImported; }, "DECRYPT_FAILED"},
      {"envelope copied into another record",
       [](ConfigRecord& r, const std::string&) { r.config_id = "zorv-v1:XRAY:13:0"; }, "DECRYPT_FAILED"},
      {"format changed", [](ConfigRecord& r, const std::string&) { r.payload_format = "imported-connect-v1"; },
       "DECRYPT_FAILED"},
      {"padding stripped", [](ConfigRecord& r, const std::string& u) { r.encrypted_payload = u; }, "ENVELOPE_ENCODING"},
      {"three characters", [](ConfigRecord& r, const std::string&) { r.encrypted_payload = "QUJ"; },
       "ENVELOPE_ENCODING"},
      {"url-safe alphabet", [](ConfigRecord& r, const std::string&) { r.encrypted_payload = "-_-_"; },
       "ENVELOPE_ENCODING"},
      {"trailing line break", [](ConfigRecord& r, const std::string&) { r.encrypted_payload += "\n"; },
       "ENVELOPE_ENCODING"},
      {"envelope code passed on", [](ConfigRecord& r, const std::string&) { r.encrypted_payload = "AQID"; },
       "ENVELOPE_SIZE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy each time, so one case's change does not carry into the next.
    ConfigRecord record = original;
    c.change(record, unpadded);
    EXPECT_EQ(code_of(open_config_payload(key, record)), c.want);
  }
  EXPECT_EQ(code_of(open_config_payload(test_key(4), original)), "DECRYPT_FAILED");
}

TEST(SealedPayload, PlaintextMustBeExactlyOneJsonDocument) {
  const VaultKey key = test_key(9);
  // Written as numbers rather than through kMaxPayloadDepth, so changing that limit makes these
  // two cases fail.
  const std::string deepest = std::string(127, '[') + std::string(127, ']');
  const std::string too_deep = std::string(128, '[') + std::string(128, ']');
  struct Case {
    const char* name;
    std::string plaintext;
    const char* want;
  };
  // The NUL case passes its length, 2 + 1 + 4 = 7, because a string built from the bare literal
  // would end at the NUL and be a plain "{}". In the last case the 200 brackets are text, so the
  // depth is only 1.
  const Case cases[] = {
      {"object", R"({"config":{},"transport":"WG"})", "OK"},
      {"any value", "5", "OK"},
      {"white space after", "{}\r\n\t ", "OK"},
      {"127 levels", deepest, "OK"},
      {"128 levels", too_deep, "PAYLOAD_JSON"},
      {"not JSON", "hello", "PAYLOAD_JSON"},
      {"JSON followed by text", "{} x", "PAYLOAD_JSON"},
      {"two documents", "{}{}", "PAYLOAD_JSON"},
      {"NUL after the document", std::string("{}\0junk", 7), "PAYLOAD_JSON"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "PAYLOAD_JSON"},
      {"brackets inside a string do not nest", "[\"" + std::string(200, '[') + "\"]", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record;
    record.config_id = "imported:x";
    record.origin = RecordOrigin::kUserImported;
    record.payload_format = "imported-connect-v1";
    // Sealing the raw text allows plaintexts that seal_config_payload could not produce from a
    // JSON value. The literal must match the three fields set above, or every case would stop at
    // decryption and never reach the parser.
    record.encrypted_payload = seal_text(key, c.plaintext, "imported:x|USER_IMPORTED|imported-connect-v1");
    EXPECT_EQ(code_of(open_config_payload(key, record)), c.want);
  }
}

TEST(SealedPayload, SealFailsWithTheEnvelopeCode) {
  // The string alone is kMaxPlaintextBytes long, so the keys, quotes and braces around it push the
  // text over the limit.
  const json huge = {{"config", {{"blob", std::string(kMaxPlaintextBytes, 'a')}}}, {"transport", "WG"}};
  auto sealed = seal_config_payload(test_key(1), "imported:x", true, kUserPayloadFormat, huge);
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error().code.text(), "PAYLOAD_SIZE");
}

}  // namespace
}  // namespace zorv::store
