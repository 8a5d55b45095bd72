#include "engine/reports/session_results_flush.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;
using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

constexpr std::string_view kResults = "/vpn/session-results";

json event(int n) { return numbered("eventId", "e", n, n).front(); }
std::vector<json> events(int first, int last) { return numbered("eventId", "e", first, last); }

std::vector<json> outbox(Engine& engine) {
  return engine.with_store([](const store::StoreState& s) { return s.data.outbox; });
}

TEST(FlushSessionResults, TwentyAtATimeOldestFirst) {
  ServiceBed s;
  s.service.on("POST", std::string(kResults), FakeReply::with(201));
  store::StoreData data;
  data.outbox = events(1, 30);
  auto engine = s.make_engine_with_account_token(data);

  s.bed.run(flush_session_results(*engine));
  EXPECT_EQ(s.bodies_sent_to(kResults), events(1, 20));
  EXPECT_EQ(saved_store(*engine).outbox, events(21, 30));

  s.bed.run(flush_session_results(*engine));
  EXPECT_EQ(s.bodies_sent_to(kResults).size(), 30u);
  EXPECT_TRUE(outbox(*engine).empty());
}

TEST(FlushSessionResults, FinalAnswersDeliverOthersStopTheLoop) {
  ServiceBed s;
  s.service.on("POST", std::string(kResults),
               reply_sequence({FakeReply::with(400), FakeReply::with(403), FakeReply::with(404), FakeReply::with(409),
                               FakeReply::with(500), FakeReply::with(200)}));
  store::StoreData data;
  data.outbox = events(1, 7);
  auto engine = s.make_engine_with_account_token(data);

  s.bed.run(flush_session_results(*engine));
  EXPECT_EQ(s.bodies_sent_to(kResults).size(), 5u);
  EXPECT_EQ(saved_store(*engine).outbox, events(5, 7));
}

TEST(FlushSessionResults, A401RenewsOnceAndTheLoopGoesOnWithTheNewToken) {
  ServiceBed s;
  s.service.on("POST", std::string(kResults), reply_sequence({FakeReply::with(401), FakeReply::with(200)}));
  s.renew_with("renewed-token");
  store::StoreData data;
  data.outbox = events(1, 3);
  auto engine = s.make_engine_with_account_token(data);

  s.bed.run(flush_session_results(*engine));

  std::vector<std::string> authorizations;
  for (const auto& r : s.requests_to(kResults)) authorizations.push_back(r.header("authorization").value_or(""));
  EXPECT_EQ(s.requests_to("/auth/renewal").size(), 1u);
  ASSERT_EQ(authorizations.size(), 4u);  // the first event twice
  EXPECT_TRUE(authorizations[0] == "Bearer " + std::string(kAccountToken));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(authorizations[i] == "Bearer renewed-token");
  EXPECT_EQ(s.bodies_sent_to(kResults)[1], event(1));
  EXPECT_TRUE(outbox(*engine).empty());
}

TEST(FlushSessionResults, UndeliveredOutboxIsCutToTheNewest200) {
  testing::EngineTestBed bed;
  bed.refuse(api::testing::kPrimaryHost);
  bed.refuse(api::testing::kSecondaryHost);
  store::StoreData data;
  data.outbox = events(1, 250);
  auto engine = bed.make_engine(data);
  put_token(*engine, kAccountTokenName, kAccountToken);

  bed.run(flush_session_results(*engine));
  EXPECT_EQ(saved_store(*engine).outbox, events(51, 250));
}

TEST(FlushSessionResults, NoTokenLeavesTheOutboxUntouched) {
  ServiceBed s;
  s.service.on("POST", "/auth/renewal", FakeReply::with(500));
  store::StoreData data;
  data.outbox = events(1, 250);
  auto engine = s.bed.make_engine(data);

  s.bed.run(flush_session_results(*engine));
  EXPECT_EQ(outbox(*engine).size(), 250u);
  EXPECT_TRUE(s.bodies_sent_to(kResults).empty());
}

}  // namespace
}  // namespace zorv::engine
