/*
 * Feeds hand-made replies to parse_server_list, with no network, and checks codes, entries,
 * skipped counts and header fields. The helpers build replies and base64 bodies and reduce a list
 * to its entry names, which makes order and content easy to compare. One table covers the refusals
 * and the empty lists; the other tests each look at one side of a good reply.
 */
#include "server_lists/parse_server_list.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server_lists/list_base64.hpp"
#include "server_lists/list_test_links.hpp"
#include "store/base64.hpp"

namespace zorv::server_lists {
namespace {

using testing::vless_lines;
using testing::vless_link;

// The last field is too_large, left false; tests that need it set it afterwards, so no reply
// depends on its body really being past the limit.
api::TextReply reply_of(std::uint16_t status, std::string body, std::vector<api::HttpHeader> headers = {}) {
  return api::TextReply{status, std::move(headers), std::move(body), false};
}

std::string base64_of(std::string_view text) { return store::encode_base64(store::as_bytes(text)); }

// The URL-safe alphabet, no padding, a line break every 60 characters.
std::string url_safe_unpadded(std::string_view text) {
  std::string standard = base64_of(text);
  while (standard.ends_with('=')) standard.pop_back();
  std::string out;
  for (std::size_t i = 0; i < standard.size(); ++i) {
    const char c = standard[i];
    out += c == '+' ? '-' : c == '/' ? '_' : c;
    // Breaks after characters 60, 120 and so on. These fall inside the base64 text, so the decoder
    // has to drop white space there and not just at the ends.
    if (i % 60 == 59) out += "\r\n";
  }
  return out;
}

// The names come from the part after "#" in the links, so "#Node%201" shows up as "Node 1".
std::vector<std::string> suggested_names(const store::ParsedServerList& list) {
  std::vector<std::string> names;
  for (const auto& entry : list.entries) names.push_back(entry.suggested_name);
  return names;
}

TEST(ParseServerList, StatusBeforeSizeThenBodyChecks) {
  struct Case {
    const char* name;
    api::TextReply reply;
    std::optional<ListCode> want;  // none: a list
  };
  api::TextReply too_large_404 = reply_of(404, std::string(600'000, 'x'));
  too_large_404.too_large = true;
  // The body is tiny and has "://" in it, so the flag alone must cause the refusal.
  api::TextReply too_large_200 = reply_of(200, "vless://");
  too_large_200.too_large = true;
  // The HTML row also contains a link, which shows that the leading "<" is judged first, after
  // white space. The empty and white-space rows expect a list, not a code.
  const Case cases[] = {
      {"404 with a body over the limit", too_large_404, ListCode::kInvalidLink},
      {"401", reply_of(401, ""), ListCode::kInvalidLink},
      {"403", reply_of(403, ""), ListCode::kInvalidLink},
      {"410", reply_of(410, ""), ListCode::kInvalidLink},
      {"500", reply_of(500, vless_lines(1)), ListCode::kUnreachable},
      {"302", reply_of(302, ""), ListCode::kUnreachable},
      {"200 over the limit", too_large_200, ListCode::kTooLarge},
      {"HTML page", reply_of(200, "\n  <!doctype html><html>vless://x</html>"), ListCode::kUnreadable},
      {"not UTF-8", reply_of(200, "vless://\xFF@h:1"), ListCode::kUnreadable},
      {"neither links nor base64", reply_of(200, "hello world!"), ListCode::kUnreadable},
      {"base64 of bytes that are not UTF-8", reply_of(200, base64_of("\xFF\xFE")), ListCode::kUnreadable},
      {"empty body", reply_of(200, ""), std::nullopt},
      {"white space only", reply_of(204, " \r\n\t"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListResult result = parse_server_list(c.reply);
    if (c.want) {
      // ASSERT ends the test here if a list came back, since error() is for a failed result.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.want);
    } else {
      ASSERT_TRUE(result);
      EXPECT_TRUE(result->entries.empty());
      // No line may be counted as skipped when there was nothing to read.
      EXPECT_EQ(result->skipped, 0u);
    }
  }
}

TEST(ParseServerList, PlainBodyWithMarkCommentsAndCrlf) {
  // The byte order mark comes before blank lines, a link stands behind a "#", and one link has
  // spaces around it. That leaves two entries and one line, "not a link", that is skipped.
  const std::string body = "\xEF\xBB\xBF\r\n\r\n# my servers\r\n" + vless_link(1) + "\r\n  \r\n#" + vless_link(9) +
                           "\r\n  " + vless_link(2) + "  \r\nnot a link\r\n\r\n";
  const ListResult result = parse_server_list(reply_of(200, body));
  ASSERT_TRUE(result);
  EXPECT_EQ(suggested_names(*result), (std::vector<std::string>{"Node 1", "Node 2"}));
  EXPECT_EQ(result->skipped, 1u) << "comments and blank lines are not skipped lines";
}

// The two bodies differ in alphabet, padding and line breaks, but decode to the same five links.
TEST(ParseServerList, Base64BodiesInEitherFormGiveTheSameLinks) {
  const std::string links = vless_lines(5);
  const ListResult padded = parse_server_list(reply_of(200, "\n" + base64_of(links) + "\n"));
  const ListResult url_safe = parse_server_list(reply_of(200, url_safe_unpadded(links)));
  ASSERT_TRUE(padded);
  ASSERT_TRUE(url_safe);
  // The count is checked first; two empty lists would also be equal.
  EXPECT_EQ(suggested_names(*padded).size(), 5u);
  EXPECT_EQ(suggested_names(*padded), suggested_names(*url_safe));
  EXPECT_EQ(padded->entries.front().payload, url_safe->entries.front().payload);
}

TEST(ParseServerList, AtMost200EntriesTheRestSkipped) {
  // 250 good links: 200 become entries and the other 50 are counted as skipped.
  const ListResult result = parse_server_list(reply_of(200, vless_lines(250)));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->entries.size(), kMaxListEntries);
  EXPECT_EQ(result->skipped, 50u);
  // The last entry is the 200th link, so the first ones are kept, in body order.
  EXPECT_EQ(result->entries.back().suggested_name, "Node 200");
}

TEST(ParseServerList, HeadersDescribeTheList) {
  const std::string name70(70, 'N');
  // The wrapped 70-letter title is cut to 64. "expire=0" is passed over, the next part gives
  // 1700000000 * 1000 ms, and the later "expire=5" is not reached. "gold" is no known tier, "text"
  // holds a string instead of a boolean, and the last selection key is empty, so these three are
  // dropped.
  const ListResult result = parse_server_list(
      reply_of(200, vless_lines(1),
               {{"profile-title", "  BASE64:" + base64_of(name70) + " "},
                {"subscription-userinfo", "upload=1; expire=0; EXPIRE = 1700000000 ;expire=5"},
                {"zorv-access", " Trial "},
                {"zorv-node-tiers", R"({"a":"vip","b":"gold","c":"PREMIUM"})"},
                {"zorv-node-selection", "base64:" + base64_of(R"({"on":true,"text":"true","":false})")}}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title, std::string(64, 'N'));
  EXPECT_EQ(result->expires_at, 1'700'000'000'000);
  EXPECT_EQ(result->access, "trial");
  EXPECT_EQ(result->node_tiers, (std::map<std::string, std::string>{{"a", "VIP"}, {"c", "PREMIUM"}}));
  EXPECT_EQ(result->node_selection, (std::map<std::string, bool>{{"on", true}}));

  // With no headers the optional fields must stay unset, not become empty strings or zero.
  const ListResult bare = parse_server_list(reply_of(200, ""));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->title);
  EXPECT_FALSE(bare->expires_at);
  EXPECT_FALSE(bare->access);
}

}  // namespace
}  // namespace zorv::server_lists
