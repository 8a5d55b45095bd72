/*
 * Checks how a stored configuration record is read from JSON and what it is written back as. The
 * first test derives variants of one full and one minimal record and runs them through a table of
 * input and expected output, in both the object form and the positional array form. The second
 * reads single enumeration values out of already parsed JSON, and the last changes a record after
 * cloning it. Accepted input is expected back in one normal form: fields in declared order, absent
 * optional ones as null, enumerations as plain texts.
 */
#include "store/records_config.hpp"

#include <string>

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// A full record in object form and what it is written as.
constexpr std::string_view kFull =
    R"({"configId":"c1","origin":"ZORV_MANAGED","managementPolicy":"SERVER_MANAGED","protocol":"HYSTERIA2",)"
    R"("transport":"hysteria2","locationId":"n1","countryCode":"DE","cityCode":"FRA","nodeId":"n1",)"
    R"("nodeName":"Frankfurt","serverConfigId":"c1","revision":4294967295,"displayName":"Frankfurt 1",)"
    R"("encryptedPayload":"AQID","payloadFormat":"zorv-catalog-v2","fingerprint":null,"selectionPolicy":"AUTO",)"
    R"("status":"ACTIVE","serverPriority":-5,"receivedAt":1700000000000,"expiresAt":null,"lastUsedAt":null,)"
    R"("invalidReason":null,"importSource":null,"endpointLabel":null,"serverListId":null,)"
    R"("createdAt":1700000000000,"updatedAt":1700000000001})";

// The 13 required fields only.
std::string minimal(std::string_view extra = "") {
  // The extra text lands between updatedAt and the closing brace, so it must bring its own leading
  // comma: ,"legacy":{"a":[1,2]} makes the object end in "updatedAt":2,"legacy":{"a":[1,2]}}.
  return std::string(R"({"configId":"i:1","origin":"USER_IMPORTED","managementPolicy":"LOCAL_MANAGED",)"
                     R"("protocol":"XRAY","transport":"XRAY","displayName":"","encryptedPayload":"p",)"
                     R"("payloadFormat":"imported-connect-v1","selectionPolicy":"DISABLED","status":"DISABLED",)"
                     R"("serverPriority":0,"createdAt":1,"updatedAt":2)") +
         std::string(extra) + "}";
}

// The 15 fields that minimal() leaves out are written as explicit nulls, each in its declared
// place, so a written record has all 28 keys whatever the input had.
constexpr std::string_view kMinimalWritten =
    R"({"configId":"i:1","origin":"USER_IMPORTED","managementPolicy":"LOCAL_MANAGED","protocol":"XRAY",)"
    R"("transport":"XRAY","locationId":null,"countryCode":null,"cityCode":null,"nodeId":null,"nodeName":null,)"
    R"("serverConfigId":null,"revision":null,"displayName":"","encryptedPayload":"p",)"
    R"("payloadFormat":"imported-connect-v1","fingerprint":null,"selectionPolicy":"DISABLED","status":"DISABLED",)"
    R"("serverPriority":0,"receivedAt":null,"expiresAt":null,"lastUsedAt":null,"invalidReason":null,)"
    R"("importSource":null,"endpointLabel":null,"serverListId":null,"createdAt":1,"updatedAt":2})";

TEST(ConfigRecordForm, StoreFileTable) {
  const std::string only_required = minimal();
  const std::string with_unknown = minimal(R"(,"legacy":{"a":[1,2]})");
  const std::string null_display = minimal(R"(,"displayName":null)");
  const std::string twice = minimal(R"(,"configId":"again")");
  // Swaps the first occurrence of a piece of kFull. The piece must be spelled exactly as it stands
  // there: if find() returns npos, replace() throws std::out_of_range and the test stops before
  // the table runs.
  auto with = [](std::string_view from, std::string_view to) {
    std::string text(kFull);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The comma before the key is removed with it, so the text stays well-formed JSON and the case
  // fails for the missing required field, not for its syntax.
  const std::string without_updated = with(R"(,"updatedAt":1700000000001)", "");
  const std::string rev_max = with("4294967295", "4294967295");
  // 4294967296 is 2^32, one more than a u32 can hold. It has to be refused, since a silent wrap
  // would turn the revision into 0.
  const std::string rev_over = with("4294967295", "4294967296");
  const std::string rev_negative = with("4294967295", "-1");
  // The value is a whole number, but it is written as a float, and an integer field does not take
  // that spelling.
  const std::string priority_float = with(R"("serverPriority":-5)", R"("serverPriority":5.0)");
  // A variant without content may also come as an object with the variant as its key and null as
  // its value. The table expects it back as the plain text "ACTIVE", hence kFull as the output.
  const std::string status_unit = with(R"("status":"ACTIVE")", R"("status":{"ACTIVE":null})");
  const std::string status_lower = with(R"("status":"ACTIVE")", R"("status":"active")");
  // The same object with 1 in place of null must fail, because the variant carries no content.
  const std::string status_unit_value = with(R"("status":"ACTIVE")", R"("status":{"ACTIVE":1})");
  const std::string vless = with(R"("protocol":"HYSTERIA2")", R"("protocol":"VLESS")");
  const std::string time_quoted = with(R"("createdAt":1700000000000)", R"("createdAt":"1700000000000")");
  const std::string import_qr = with(R"("importSource":null)", R"("importSource":"QR")");
  const std::string import_qr_written = import_qr;
  // The elements follow the declared field order: five texts, six nulls from locationId to
  // serverConfigId, then revision 7, and so on to createdAt 1 and updatedAt 2. Optional fields
  // hold their place with null, since position alone tells which field a value belongs to.
  const std::string positional28 =
      R"(["c","ZORV_MANAGED","SERVER_MANAGED","TUIC","tuic",null,null,null,null,null,null,7,"d","p","f",null,)"
      R"("MANUAL_ONLY","REVOKED",3,null,null,null,"NOT_IN_CATALOG",null,null,null,1,2])";
  // Cutting ,2] down to ] drops updatedAt and leaves 27 elements ending in 1.
  const std::string positional27 = std::string(positional28).replace(positional28.rfind(",2]"), 3, "]");
  // Turning the last bracket into ,3] appends a 29th element, which must be refused and not
  // ignored, unlike an undeclared key in the object form.
  const std::string positional29 = std::string(positional28).replace(positional28.rfind("]"), 1, ",3]");
  const std::string written28 =
      R"({"configId":"c","origin":"ZORV_MANAGED","managementPolicy":"SERVER_MANAGED","protocol":"TUIC",)"
      R"("transport":"tuic","locationId":null,"countryCode":null,"cityCode":null,"nodeId":null,"nodeName":null,)"
      R"("serverConfigId":null,"revision":7,"displayName":"d","encryptedPayload":"p","payloadFormat":"f",)"
      R"("fingerprint":null,"selectionPolicy":"MANUAL_ONLY","status":"REVOKED","serverPriority":3,)"
      R"("receivedAt":null,"expiresAt":null,"lastUsedAt":null,"invalidReason":"NOT_IN_CATALOG",)"
      R"("importSource":null,"endpointLabel":null,"serverListId":null,"createdAt":1,"updatedAt":2})";

  // Each row holds a name, the input and either the exact text expected on writing or kFails.
  // Several inputs share kFull or kMinimalWritten as output, which shows that their differences
  // vanish on reading.
  const FormCase cases[] = {
      {"full record", kFull, kFull},
      {"only the required fields", only_required, kMinimalWritten},
      {"undeclared key dropped", with_unknown, kMinimalWritten},
      {"without updatedAt", without_updated, kFails},
      {"displayName null", null_display, kFails},
      {"configId twice", twice, kFails},
      {"revision u32 max", rev_max, kFull},
      {"revision beyond u32", rev_over, kFails},
      {"revision negative", rev_negative, kFails},
      {"serverPriority 5.0", priority_float, kFails},
      {"status unit object", status_unit, kFull},
      {"status lower case", status_lower, kFails},
      {"status unit object with value", status_unit_value, kFails},
      {"protocol VLESS", vless, kFails},
      {"time in quotes", time_quoted, kFails},
      {"import source", import_qr, import_qr_written},
      {"positional 28", positional28, written28},
      {"positional 27", positional27, kFails},
      {"positional 29", positional29, kFails},
      {"a text", R"("c")", kFails},
  };
  testing::expect_form_cases<ConfigRecord>(cases);
  // An empty array is a positional record of length 0, not a record of defaults, because this form
  // has required fields. The exact detail pins both the count found and the 28 expected.
  EXPECT_EQ(read_store_text_as<ConfigRecord>("[]").error().detail,
            "invalid length 0, expected struct ConfigRecord with 28 elements");
}

// These functions take a parsed JSON value instead of store text, yet must accept the same two
// spellings of a variant: the text, or an object with that single key and null.
TEST(ConfigRecordForm, EnumerationsFromFreeFormValues) {
  struct Case {
    std::string_view name, json;
    bool ok;
  };
  const Case cases[] = {
      {"text", R"("REVOKED")", true},
      {"unit object", R"({"REVOKED":null})", true},
      {"empty object", R"({})", false},
      {"two members", R"({"REVOKED":null,"ACTIVE":null})", false},
      {"null", "null", false},
      {"number", "3", false},
      {"lower case", R"("revoked")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = parse_record_status(nlohmann::json::parse(c.json));
    EXPECT_EQ(status.ok(), c.ok);
    // The value may be looked at only after success. Both accepted spellings must lead to the same
    // enumerator.
    if (status.ok()) {
      EXPECT_EQ(*status, RecordStatus::kRevoked);
    }
  }
  EXPECT_EQ(*parse_import_source(nlohmann::json("QR")), ImportSource::kQr);
  // Variants are matched by exact case, so "qr" is unknown although "QR" was accepted just above.
  // The detail quotes the text as received and lists the accepted ones in declared order.
  auto lower = parse_import_source(nlohmann::json("qr"));
  ASSERT_FALSE(lower.ok());
  EXPECT_EQ(lower.error().detail, "unknown variant `qr`, expected one of `FILE`, `CLIPBOARD`, `QR`, `URI`, `MANUAL`");
  EXPECT_EQ(*parse_protocol(nlohmann::json("AMNEZIAWG")), Protocol::kAmneziawg);
  EXPECT_FALSE(parse_protocol(nlohmann::json("VLESS")).ok());
}

TEST(ConfigRecordForm, CloneIsIndependent) {
  auto record = read_store_text_as<ConfigRecord>(kFull);
  ASSERT_TRUE(record.ok());
  ConfigRecord copy = clone_config_record(*record);
  record->display_name = "changed";
  // This empties the string inside the optional and does not reset the optional itself. It relies
  // on kFull having a nodeName; if the clone shared that text, its "Frankfurt" would be gone too.
  record->node_name->clear();
  EXPECT_EQ(copy.display_name, "Frankfurt 1");
  EXPECT_EQ(copy.node_name, "Frankfurt");
}

}  // namespace
}  // namespace zorv::store
