/*
 * Checks the exact reply texts of the command bus, and which addresses count as the embedded page.
 * Answers are compared after reply_envelope has wrapped them, so the escaping and the envelope are
 * covered together.
 */
#include "startup/bus_replies.hpp"

#include <gtest/gtest.h>

#include "startup/page_origin.hpp"

namespace zorv::startup {
namespace {

// Covers objects, strings and the empty text, which must come out as null; nothing may be quoted a
// second time.
TEST(BusReplies, EnvelopeKeepsRawJson) {
  EXPECT_EQ(reply_envelope({true, R"({"a":1})"}), R"({"ok":{"a":1}})");
  EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":null})");
  EXPECT_EQ(reply_envelope({false, R"("NO_INTERNET")"}), R"({"err":"NO_INTERNET"})");
  EXPECT_EQ(reply_envelope({false, R"({"detail":null,"error":"EMPTY"})"}),
            R"({"err":{"detail":null,"error":"EMPTY"}})");
  EXPECT_EQ(reply_envelope(command_not_found("Get_State")), R"({"err":"Command Get_State not found"})");
}

TEST(BusReplies, OnlyEventListeningIsGranted) {
  struct Case {
    std::string name;
    std::optional<std::string> want;  // the envelope, none for a program command
  };
  // The emit row shares its component with the granted names, so the grant must depend on the full
  // name. "Plugin:" with a capital is not the shell's prefix and gives no answer.
  const Case cases[] = {
      {"plugin:event|listen", R"({"ok":null})"},
      {"plugin:event|unlisten", R"({"ok":null})"},
      {"plugin:event|emit", R"({"err":"Command plugin:event|emit not allowed by ACL"})"},
      {"plugin:opener|open_url", R"({"err":"Command plugin:opener|open_url not allowed by ACL"})"},
      {"plugin:window|close", R"({"err":"Command plugin:window|close not allowed by ACL"})"},
      {"get_state", std::nullopt},
      {"Plugin:event|listen", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CommandAnswer> answer = shell_command_answer(c.name);
    // Stops the test on a mismatch, so `want` is dereferenced below only when it holds a value.
    ASSERT_EQ(answer.has_value(), c.want.has_value());
    if (answer) {
      EXPECT_EQ(reply_envelope(*answer), *c.want);
    }
  }
}

TEST(PageOrigin, OnlyDocumentsOfTheEmbeddedPage) {
  EXPECT_TRUE(is_page_uri("zorv://localhost/index.html"));
  EXPECT_TRUE(is_page_uri("zorv://localhost/"));
  // The slash after the host is required; a prefix test without it would also accept the
  // "localhost.evil" row below.
  EXPECT_FALSE(is_page_uri("zorv://localhost"));
  EXPECT_FALSE(is_page_uri("zorv://localhost.evil/index.html"));
  // The scheme matches, but the host is "import".
  EXPECT_FALSE(is_page_uri("zorv://import?url=x"));
  EXPECT_FALSE(is_page_uri("https://localhost/index.html"));
  EXPECT_FALSE(is_page_uri("about:blank"));
}

}  // namespace
}  // namespace zorv::startup
