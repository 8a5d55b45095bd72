#include "engine/reports/attempt_uploads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;
using zorv::testing::FakeReply;
using zorv::testing::reply_sequence;
using namespace testing;

constexpr std::string_view kAttempts = "/client/attempts";

json report(int n) { return numbered("id", "r", n, n).front(); }
std::vector<json> reports(int first, int last) { return numbered("id", "r", first, last); }

std::vector<json> queued(Engine& engine) {
  return engine.with_store([](const store::StoreState& s) { return s.data.attempts; });
}

TEST(UploadAttempts, WhatTheServiceAnswersDecidesWhatStays) {
  struct Case {
    std::string_view name;
    std::vector<FakeReply> replies;
    bool want_removed;
    std::size_t want_sends;
  };
  const Case cases[] = {
      {"2xx", {FakeReply::with(202)}, true, 1},
      {"400 counts as taken", {FakeReply::with(400, R"({"reason":"BAD_RECORD"})")}, true, 1},
      {"500 keeps them", {FakeReply::with(500)}, false, 1},
      {"401 then 2xx", {FakeReply::with(401), FakeReply::with(200)}, true, 2},
      {"401 twice keeps them", {FakeReply::with(401)}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBed s;
    s.service.on("POST", std::string(kAttempts), reply_sequence(c.replies));
    s.renew_with("renewed-token");
    store::StoreData data;
    data.attempts = reports(1, 3);
    auto engine = s.make_engine_with_account_token(data);

    s.bed.run(upload_attempts(*engine));

    const auto sends = s.requests_to(kAttempts);
    ASSERT_EQ(sends.size(), c.want_sends);
    EXPECT_EQ(json::parse(sends[0].body), (json{{"records", reports(1, 3)}}));
    EXPECT_TRUE(sends[0].header("authorization") == "Bearer " + std::string(kAccountToken));
    if (sends.size() == 2) {
      EXPECT_TRUE(sends[1].header("authorization") == std::string("Bearer renewed-token"));
    }
    EXPECT_EQ(queued(*engine).empty(), c.want_removed);
    EXPECT_EQ(saved_store(*engine).attempts.empty(), c.want_removed);
  }
}

TEST(UploadAttempts, AtMostFourBatchesOfTwentyFiveOldestFirst) {
  ServiceBed s;
  s.service.on("POST", std::string(kAttempts), FakeReply::with(200));
  store::StoreData data;
  data.attempts = reports(1, 100);
  auto engine = s.make_engine_with_account_token(data);
  // Queued after the first hundred, so a fifth batch would be needed for it.
  queue_attempt_record(*engine, report(101));

  s.bed.run(upload_attempts(*engine));

  const auto bodies = s.bodies_sent_to(kAttempts);
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_EQ(bodies[0]["records"].front(), report(2));  // the 101st pushed out the first
  EXPECT_EQ(bodies[3]["records"].back(), report(101));
  EXPECT_TRUE(queued(*engine).empty());
}

TEST(UploadAttempts, AReportQueuedDuringTheUploadStays) {
  ServiceBed s;
  store::StoreData data;
  data.attempts = reports(1, 2);
  auto engine = s.make_engine_with_account_token(data);
  std::weak_ptr<Engine> weak = engine;
  auto calls = std::make_shared<std::atomic<int>>(0);
  s.service.on("POST", std::string(kAttempts), [weak, calls](const zorv::testing::RecordedRequest&) {
    if (calls->fetch_add(1) > 0) return FakeReply::with(500);
    if (auto e = weak.lock()) queue_attempt_record(*e, report(3));  // the store lock is free meanwhile
    return FakeReply::with(400);
  });

  s.bed.run(upload_attempts(*engine));

  // The first removal took the two sent reports only; the next batch, refused, leaves the new one.
  const auto bodies = s.bodies_sent_to(kAttempts);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1], (json{{"records", {report(3)}}}));
  EXPECT_EQ(queued(*engine), (std::vector<json>{report(3)}));
  EXPECT_EQ(saved_store(*engine).attempts, (std::vector<json>{report(3)}));
}

TEST(UploadAttempts, NothingIsSentWithoutAToken) {
  ServiceBed s;
  s.service.on("POST", "/auth/renewal", FakeReply::with(503));
  store::StoreData data;
  data.attempts = reports(1, 1);
  auto engine = s.bed.make_engine(data);

  s.bed.run(upload_attempts(*engine));
  EXPECT_TRUE(s.requests_to(kAttempts).empty());
  EXPECT_EQ(queued(*engine).size(), 1u);
}

TEST(UploadAttemptsTask, RunsDetachedHoldingTheEngineUntilItEnds) {
  ServiceBed s;
  s.service.on("POST", std::string(kAttempts), FakeReply::with(200));
  store::StoreData data;
  data.attempts = reports(1, 1);
  auto engine = s.make_engine_with_account_token(data);

  engine->spawn_with_self(upload_attempts_on_success);
  std::weak_ptr<Engine> weak = engine;
  const std::filesystem::path file = store_file(*engine);
  engine.reset();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds{20};
  while (!weak.expired() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();

  ASSERT_TRUE(weak.expired());
  EXPECT_EQ(s.service.request_count(), 1u);
  EXPECT_TRUE(store::load_store(file.parent_path()).data.attempts.empty());
}

TEST(AttemptReportSystem, ReadsTheSystemDescriptionRegionAndZone) {
  ServiceBed s;
  s.bed.write_os_release("ID=debian\nVERSION_ID=\"12\"\n");
  s.bed.environment().set("LC_ALL", "C").set("LANG", "de_DE.UTF-8");
  auto engine = s.bed.make_engine();

  const attempts::ReportSystem system = attempt_report_system(*engine, 1'700'000'000'000);
  EXPECT_EQ(system.os, "Linux debian 12");
  EXPECT_EQ(system.region, "DE");
}

}  // namespace
}  // namespace zorv::engine
