/*
 * Checks support messages along both ways in: store text through the form tables, and parsed JSON
 * values through parse_support_message. The two ways share the required fields but differ on
 * repeated keys and on the error for a list that is too long. The inbox table and a direct call of
 * the list writer cover the stored conversation.
 */
#include "store/records_support.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// Shared by inputs that omit the optional fields, that carry an unknown key, or that are
// positional; each must give this same text.
constexpr std::string_view kMessage =
    R"({"id":-3,"direction":"SUPPORT","kind":"ANSWER","text":"hi","reportId":null,"createdAt":"t","readAt":null})";

// The id is a signed 64-bit integer: 9223372036854775807 is accepted and one more is refused, as
// are "1" and 12.0. Unknown keys are skipped, but a declared key given twice is an error. readAt
// may be dropped from the end of an array, while reportId needs a null to hold its place before
// createdAt.
TEST(SupportForm, MessageTable) {
  const FormCase cases[] = {
      {"without reportId and readAt", R"({"id":-3,"direction":"SUPPORT","kind":"ANSWER","text":"hi","createdAt":"t"})",
       kMessage},
      {"undeclared key", R"({"x":[],"id":-3,"direction":"SUPPORT","kind":"ANSWER","text":"hi","createdAt":"t"})",
       kMessage},
      {"without createdAt", R"({"id":1,"direction":"USER","kind":"IDEA","text":"x"})", kFails},
      {"id as digits text", R"({"id":"1","direction":"USER","kind":"IDEA","text":"x","createdAt":"t"})", kFails},
      {"id 12.0", R"({"id":12.0,"direction":"USER","kind":"IDEA","text":"x","createdAt":"t"})", kFails},
      {"id 2^63", R"({"id":9223372036854775808,"direction":"U","kind":"K","text":"x","createdAt":"t"})", kFails},
      {"id 2^63-1", R"({"id":9223372036854775807,"direction":"U","kind":"K","text":"x","createdAt":"t"})",
       R"({"id":9223372036854775807,"direction":"U","kind":"K","text":"x","reportId":null,"createdAt":"t",)"
       R"("readAt":null})"},
      {"direction twice", R"({"id":1,"direction":"U","direction":"S","kind":"K","text":"x","createdAt":"t"})", kFails},
      {"six values", R"([-3,"SUPPORT","ANSWER","hi",null,"t"])", kMessage},
      {"seven values", R"([1,"S","K","x",9,"t","r"])",
       R"({"id":1,"direction":"S","kind":"K","text":"x","reportId":9,"createdAt":"t","readAt":"r"})"},
      {"five values", R"([1,"S","K","x",9])", kFails},
      {"eight values", R"([1,"S","K","x",9,"t","r",1])", kFails},
  };
  testing::expect_form_cases<SupportMessage>(cases);
  // Only kind is given, and the first missing field in table order is the one reported.
  EXPECT_EQ(read_store_text_as<SupportMessage>(R"({"kind":"K"})").error().detail, "missing field `id`");
  EXPECT_EQ(read_store_text_as<SupportMessage>(R"({"id":1,"direction":"S","kind":"K","text":"x"})").error().detail,
            "missing field `createdAt`");
  // The detail names 7 elements, the full count, although six are enough to read a message.
  EXPECT_EQ(read_store_text_as<SupportMessage>(R"([1,"S","K","x",9])").error().detail,
            "invalid length 5, expected struct SupportMessage with 7 elements");
}

// Defaults cover missing keys only: refreshedAt may be null, but messages may not. loadFailed
// takes neither 0 nor "false".
TEST(SupportForm, InboxTable) {
  const FormCase cases[] = {
      {"only messages", R"({"messages":[]})",
       R"({"messages":[],"readUpToId":0,"refreshedAt":null,"loadFailed":false})"},
      {"empty array", "[]", R"({"messages":[],"readUpToId":0,"refreshedAt":null,"loadFailed":false})"},
      {"refreshedAt null", R"({"refreshedAt":null,"readUpToId":-1})",
       R"({"messages":[],"readUpToId":-1,"refreshedAt":null,"loadFailed":false})"},
      {"loadFailed 0", R"({"loadFailed":0})", kFails},
      {"loadFailed text", R"({"loadFailed":"false"})", kFails},
      {"messages null", R"({"messages":null})", kFails},
      {"a stored message without createdAt", R"({"messages":[{"id":1,"direction":"S","kind":"K","text":"x"}]})",
       kFails},
      {"five values", R"([[],0,null,false,1])", kFails},
  };
  testing::expect_form_cases<SupportInbox>(cases);
}

// The direction is repeated on purpose. nlohmann::json keeps the last value while parsing, so the
// reader sees a single key holding "SUPPORT", where the same text read directly from the store
// would fail.
TEST(SupportForm, ReplyMessages) {
  auto later_direction =
      parse_support_message(nlohmann::json::parse(R"({"id":1,"direction":"U","direction":"SUPPORT","kind":"K",)"
                                                  R"("text":"x","createdAt":"t"})"));
  ASSERT_TRUE(later_direction.ok());
  EXPECT_EQ(later_direction->direction, "SUPPORT");
  EXPECT_FALSE(parse_support_message(nlohmann::json::parse(R"({"id":1,"direction":"U","kind":"K","text":"x"})")).ok());
  EXPECT_FALSE(parse_support_message(nlohmann::json(nullptr)).ok());
  auto eight = parse_support_message(nlohmann::json::parse(R"([1,"S","K","x",9,"t","r",1])"));
  // Must stop the test if the read succeeded, as there would be no error to inspect below.
  ASSERT_FALSE(eight.ok());
  EXPECT_NE(eight.error().detail.find("fewer elements in array"), std::string::npos);

  zorv::json::OrderedJsonWriter writer;
  // The braces come from the caller, because the function adds only the key and the list.
  writer.begin_object();
  serialize_support_messages(writer, {});
  writer.end_object();
  EXPECT_EQ(writer.output(), R"({"messages":[]})");
}

}  // namespace
}  // namespace zorv::store
