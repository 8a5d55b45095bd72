/*
 * Runs fetch_renewal_urls against a fake service and compares the outcome, flattened to one
 * string, with the expected links or failure code. The table test also counts the ticket requests,
 * which shows the cases that stop before the network and those that renew the token. The other two
 * tests cover Telegram links with both hosts refused, and a token renewal that fails before a
 * ticket can be asked for.
 */
#include "engine/account/renewal_urls.hpp"

#include <gtest/gtest.h>

#include "engine/service_test_support.hpp"
#include "zorv/deployment.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

const std::string kTicket = std::string(deployment::kCheckoutTicketPrefix) + std::string(48, 'c');

// A failure gives its code and a success gives each URL followed by one space, so an expected
// string that holds a link has to end in a space.
std::string outcome(const Result<std::vector<std::string>, api::ServiceFailure>& r) {
  if (!r) return r.error().code;
  std::string joined;
  for (const std::string& url : *r) joined += url + " ";
  return joined;
}

TEST(RenewalUrls, TelegramNeedsNoServiceAndEndsInTheId) {
  testing::EngineTestBed bed;
  // With both hosts refusing connections, links can only come back if the Telegram channel needs
  // no request.
  bed.refuse(api::testing::kPrimaryHost);
  bed.refuse(api::testing::kSecondaryHost);
  auto engine = bed.make_engine();

  auto urls = bed.run(fetch_renewal_urls(*engine, "telegram", "de"));
  ASSERT_TRUE(urls) << urls.error().code;
  ASSERT_EQ(urls->size(), 2u);
  for (const std::string& url : *urls) {
    // The id is the last 43 characters and "=renew_" is the 7 before it, which is why the check
    // below starts at size minus 50.
    const std::string id = url.substr(url.size() - 43);
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(url.substr(url.size() - 50, 7), "=renew_");
  }
}

TEST(RenewalUrls, ChannelsAndTickets) {
  const std::string checkout = "https://" + std::string(deployment::kCheckoutHost);
  const std::string site = "https://" + std::string(deployment::kSiteHost);
  struct Case {
    std::string_view name, channel, language;
    std::vector<FakeReply> replies;
    std::string want;
    // Counts calls to the ticket path only. The token renewal between two of them is left out, so
    // a 401 followed by a success counts 2.
    std::size_t want_ticket_requests;
  };
  const Case cases[] = {
      {"mirror1, language outside the six",
       "mirror1",
       "pt-BR",
       {FakeReply::with(200, R"({"ticket":")" + kTicket + "\"}")},
       checkout + "?checkout&lang=en#" + kTicket + " ",
       1},
      {"mirror2",
       "mirror2",
       "ru",
       {FakeReply::with(201, R"({"ticket":")" + kTicket + "\"}")},
       site + "/ru#" + kTicket + " ",
       1},
      {"capital T", "Telegram", "en", {}, "UNKNOWN_CHANNEL", 0},
      {"mirror3", "mirror3", "en", {}, "UNKNOWN_CHANNEL", 0},
      {"upper-case hex in the ticket",
       "mirror1",
       "en",
       {FakeReply::with(200, R"({"ticket":")" + std::string(deployment::kCheckoutTicketPrefix) + "C" +
                                 std::string(47, 'c') + "\"}")},
       "CHECKOUT_TICKET_UNAVAILABLE",
       1},
      {"valid ticket with status 500",
       "mirror1",
       "en",
       {FakeReply::with(500, R"({"ticket":")" + kTicket + "\"}")},
       "CHECKOUT_TICKET_UNAVAILABLE",
       1},
      {"ticket not text", "mirror1", "en", {FakeReply::with(200, R"({"ticket":5})")}, "CHECKOUT_TICKET_UNAVAILABLE", 1},
      {"401 renews once",
       "mirror2",
       "hi",
       {FakeReply::with(401), FakeReply::with(200, R"({"ticket":")" + kTicket + "\"}")},
       site + "/hi#" + kTicket + " ",
       2},
      {"401 twice", "mirror2", "hi", {FakeReply::with(401)}, "CHECKOUT_TICKET_UNAVAILABLE", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    // The "401 twice" case lists one reply but expects two requests, so the sequence has to go on
    // answering after its last entry.
    if (!c.replies.empty()) s.service.on("POST", "/auth/checkout-ticket", reply_sequence(c.replies));
    s.renew_with("renewed-token");
    auto engine = s.make_engine_with_account_token();

    EXPECT_EQ(outcome(s.bed.run(fetch_renewal_urls(*engine, std::string(c.channel), std::string(c.language)))), c.want);
    const auto sent = s.requests_to("/auth/checkout-ticket");
    ASSERT_EQ(sent.size(), c.want_ticket_requests);
    if (!sent.empty()) {
      // Only the first request is compared with the original token; a second one after a 401 is
      // sent with a renewed token.
      EXPECT_EQ(sent[0].body, "{}");
      EXPECT_TRUE(sent[0].header("authorization") == "Bearer " + std::string(kAccountToken));
    }
  }
}

TEST(RenewalUrls, TokenFailurePassesUp) {
  ServiceBed s;
  // No account token is set up here, so one must be obtained from the renewal path first. Its
  // reason becomes the result and the ticket path is never reached.
  s.service.on("POST", "/auth/renewal", FakeReply::with(403, R"({"reason":"DEVICE_BANNED"})"));
  auto engine = s.bed.make_engine();
  EXPECT_EQ(outcome(s.bed.run(fetch_renewal_urls(*engine, "mirror1", "en"))), "DEVICE_BANNED");
  EXPECT_TRUE(s.requests_to("/auth/checkout-ticket").empty());
}

}  // namespace
}  // namespace zorv::engine
