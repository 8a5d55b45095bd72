/*
 * Feeds hand-built HTTP responses to the mirror reply reader and compares the whole optional list,
 * so a refusal and a wrong list both show up.
 */
#include "services/api_mirrors_reply.hpp"

#include <gtest/gtest.h>

namespace zorv::services {
namespace {

api::HttpResponse response(std::uint16_t status, std::string body) {
  api::HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Numbers the hosts from 1 and ends each origin with a slash, so a count of 2 gives m1 and m2; the
// expected lists lack that slash because normalising removes it.
std::string origins_body(int count) {
  std::string body = R"({"schemaVersion":1,"origins":[)";
  for (int i = 1; i <= count; ++i)
    body += (i > 1 ? "," : "") + std::string("\"https://m") + std::to_string(i) + ".zorv.test/\"";
  return body + "]}";
}

TEST(ReadApiMirrorsReply, AcceptableReplies) {
  using List = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    api::HttpResponse reply;
    List want;
  };
  // The body itself is short and valid, so only the flag can cause the refusal.
  api::HttpResponse too_large = response(200, origins_body(1));
  too_large.body_too_large = true;
  // Eight and nine origins sit on either side of the limit. In the first case the number and the
  // plain http origin are dropped, while the two spellings of m1 normalise to the same text and
  // both stay.
  const Case cases[] = {
      {"normalised, repeats kept, bad ones dropped",
       response(
           200,
           R"({"schemaVersion":1,"origins":[" https://m1.zorv.test/ ",5,"http://x.zorv.test","https://m1.zorv.test"]})"),
       List{{"https://m1.zorv.test", "https://m1.zorv.test"}}},
      {"eight", response(200, origins_body(8)),
       List{{"https://m1.zorv.test", "https://m2.zorv.test", "https://m3.zorv.test", "https://m4.zorv.test",
             "https://m5.zorv.test", "https://m6.zorv.test", "https://m7.zorv.test", "https://m8.zorv.test"}}},
      {"nine", response(200, origins_body(9)), std::nullopt},
      {"none usable", response(200, R"({"schemaVersion":1,"origins":["http://x.zorv.test"]})"), std::nullopt},
      {"schema 2", response(200, R"({"schemaVersion":2,"origins":["https://m1.zorv.test"]})"), std::nullopt},
      {"origins not an array", response(200, R"({"schemaVersion":1,"origins":"https://m1.zorv.test"})"), std::nullopt},
      {"status 500", response(500, origins_body(1)), std::nullopt},
      {"body over the limit", too_large, std::nullopt},
      {"not JSON", response(200, "<html>"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_api_mirrors_reply(c.reply), c.want);
  }
}

}  // namespace
}  // namespace zorv::services
