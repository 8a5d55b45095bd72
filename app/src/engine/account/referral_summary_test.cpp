/*
 * Checks fetch_referral_summary() against a fake service: which reply wins, when the stored
 * figures stand in and whether new ones are saved. The table test seeds the store, runs one fetch
 * and then compares the answer, the store and the requests made.
 */
#include "engine/account/referral_summary.hpp"

#include <gtest/gtest.h>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using namespace testing;

using Summary = std::optional<store::ReferralSummary>;

TEST(ReferralSummary, FirstAcceptedPathIsStored) {
  struct Case {
    std::string_view name;
    std::optional<FakeReply> first, second;
    Summary stored, want;
    std::size_t want_requests;
  };
  // Plays an unreachable service. This differs from an empty optional in a row, which sets up no
  // reply for that path.
  FakeReply closed;
  closed.close_without_reply = true;
  const store::ReferralSummary earlier{5, 10};
  // A figure missing from the reply counts as 0 by itself, as in {3, 0}. A figure of the wrong
  // type or a repeated key turns both into 0, yet the reply is still accepted: it replaces the
  // earlier {5, 10} and the second path is not asked.
  const Case cases[] = {
      {"first path 404, second answers", FakeReply::with(404),
       FakeReply::with(200, R"({"ok":true,"successfulReferrals":3})"), std::nullopt, store::ReferralSummary{3, 0}, 2},
      {"first path answers", FakeReply::with(200, R"({"ok":true,"successfulReferrals":1,"bonusDaysEarned":7})"),
       std::nullopt, earlier, store::ReferralSummary{1, 7}, 1},
      {"figures not integers", FakeReply::with(200, R"({"ok":true,"successfulReferrals":"3","bonusDaysEarned":2})"),
       std::nullopt, earlier, store::ReferralSummary{0, 0}, 1},
      {"a repeated key", FakeReply::with(200, R"({"ok":true,"successfulReferrals":3,"successfulReferrals":4})"),
       FakeReply::with(200, R"({"ok":true,"successfulReferrals":9})"), earlier, store::ReferralSummary{0, 0}, 1},
      {"ok missing, then 401: the stored figures", FakeReply::with(200, R"({"successfulReferrals":9})"),
       FakeReply::with(401), earlier, earlier, 2},
      {"unreachable after an earlier success", closed, closed, earlier, earlier, 2},
      {"unreachable on a fresh store", closed, closed, std::nullopt, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    if (c.first) s.service.on("GET", "/api/referrals/me", *c.first);
    if (c.second) s.service.on("GET", "/referrals/me", *c.second);
    store::StoreData data;
    data.referral = c.stored;
    auto engine = s.make_engine_with_account_token(data);

    EXPECT_EQ(s.bed.run(fetch_referral_summary(*engine)), c.want);
    // The answer and the store have to agree in each row, whether the figures are new or were
    // there before.
    EXPECT_EQ(engine->with_store([](const store::StoreState& st) { return st.data.referral; }), c.want);
    const auto requests = s.service.requests();
    // Requests to all paths count here, so a token renewal after the 401 row would push the number
    // past 2.
    EXPECT_EQ(requests.size(), c.want_requests);
    for (const auto& request : requests) {
      EXPECT_TRUE(request.header("authorization") == "Bearer " + std::string(kAccountToken));
    }
  }
}

TEST(ReferralSummary, NoTokenAnswersNoneWithoutLookingAtTheStore) {
  ServiceBed s;
  // The engine below is built without an account token and the renewal fails, so no token can be
  // had.
  s.service.on("POST", "/auth/renewal", FakeReply::with(503));
  store::StoreData data;
  // Figures are in the store on purpose: the answer must be none although the fallback would have
  // had something to give.
  data.referral = store::ReferralSummary{5, 10};
  auto engine = s.bed.make_engine(data);

  EXPECT_EQ(s.bed.run(fetch_referral_summary(*engine)), std::nullopt);
  EXPECT_TRUE(s.requests_to("/api/referrals/me").empty());
}

TEST(ReferralSummary, SavesTheFigures) {
  ServiceBed s;
  s.service.on("GET", "/api/referrals/me", FakeReply::with(200, R"({"ok":true,"bonusDaysEarned":4})"));
  auto engine = s.make_engine_with_account_token();
  (void)s.bed.run(fetch_referral_summary(*engine));
  // The reply has no successfulReferrals, so that figure is saved as 0 beside the 4 bonus days.
  EXPECT_EQ(saved_store(*engine).referral, (store::ReferralSummary{0, 4}));
}

}  // namespace
}  // namespace zorv::engine
