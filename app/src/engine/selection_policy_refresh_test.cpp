/*
 * Runs both refresh steps against a fake service and a settable clock, then compares what the
 * engine's store holds with what was served. Most cases seed the store with an old value or time
 * that differs from the new one, so a kept value can be told from a replaced one. Request counts
 * show whether a step asked at all, which separates "not due" from "asked and refused".
 */
#include "engine/selection_policy_refresh.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;
using zorv::testing::FakeReply;

constexpr std::int64_t kStart = 1'700'000'000'000;  // the fake clock's start

// Valid from 1 s before `now` to 600 s after it, so it still reads after the small clock step the
// freshness test makes.
json policy_doc(std::int64_t now) {
  return json{{"schemaVersion", 1},
              {"generatedAt", now - 1000},
              {"expiresAt", now + 600000},
              {"nodes", json::array({json{{"name", "de-1"},
                                          {"titles", json::array({"🇩🇪 Germany"})},
                                          {"eligible", true},
                                          {"baselineWeight", 1.0},
                                          {"weight", 0.5}}})}};
}

// Valid for 60 s from `now`. The network named inside must match the type asked for, or the reader
// refuses the document.
json hint_doc(std::string_view network, std::int64_t now) {
  return json{
      {"schemaVersion", 1},
      {"generatedAt", now},
      {"expiresAt", now + 60000},
      {"network", network},
      {"nodes", json::array({json{{"node", "de-1"}, {"transport", "XRAY"}, {"devices", 12}, {"okShare", 0.8}}})}};
}

// The service bed with an engine over `data`.
struct PolicyBed : testing::ServiceBed {
  // The base class with the bed is built before this member and destroyed after it, so the bed is
  // there when the engine is made and when this handle is let go.
  std::shared_ptr<Engine> engine;

  explicit PolicyBed(store::StoreData data = {}) : engine(bed.make_engine(std::move(data))) {}
  // A copy taken under the store lock; later changes in the engine do not show in it.
  store::StoreData data() { return testing::held_store(*engine); }
  std::size_t count(std::string_view target) const { return requests_to(target).size(); }
};

TEST(PolicyRefresh, AsksOnlyOnceThePolicyIs300SecondsOld) {
  store::StoreData data;
  // One millisecond short of the 300,000 ms limit, so the first run must not ask.
  data.selection_policy_at = kStart - 299'999;
  PolicyBed p{data};
  p.service.on("GET", "/client/selection-policy", FakeReply::with(200, policy_doc(kStart).dump()));

  p.bed.run(refresh_policy_document(*p.engine));
  EXPECT_EQ(p.count("/client/selection-policy"), 0u);

  p.bed.clock().set_ms(kStart + 1);  // now 300 000 ms after the stored time
  p.bed.run(refresh_policy_document(*p.engine));
  EXPECT_EQ(p.count("/client/selection-policy"), 1u);
  const store::StoreData stored = p.data();
  EXPECT_EQ(stored.selection_policy, policy_doc(kStart));
  // The stored time is the clock at the moment of storing, not the document's generatedAt, which
  // is kStart - 1000.
  EXPECT_EQ(stored.selection_policy_at, kStart + 1);
  ASSERT_TRUE(load_selection_policy(*p.engine).has_value());
  EXPECT_EQ(load_selection_policy(*p.engine)->nodes.at(0).name, "de-1");
}

TEST(PolicyRefresh, AReplyThatDoesNotReadChangesNothing) {
  struct Case {
    const char* name;
    FakeReply reply;
  };
  json expired = policy_doc(kStart);
  // Puts the expiry 2 s before the clock while the rest of the document stays valid, so only the
  // time rule can refuse it.
  expired["expiresAt"] = kStart - 2000;
  const Case cases[] = {
      {"not a policy", FakeReply::with(200, R"({"schemaVersion": 2})")},
      {"expired", FakeReply::with(200, expired.dump())},
      {"status 500", FakeReply::with(500, policy_doc(kStart).dump())},
      {"not JSON", FakeReply::with(200, "<html>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::StoreData data;
    // A marker that is itself no readable policy: it shows that the stored value was kept, and why
    // the load at the end finds none.
    data.selection_policy = json{{"old", true}};
    // Older than 300,000 ms, so each case does send its request.
    data.selection_policy_at = kStart - 400'000;
    PolicyBed p{data};
    p.service.on("GET", "/client/selection-policy", c.reply);
    p.bed.run(refresh_policy_document(*p.engine));
    // One request was made, so the unchanged store comes from refusing the reply and not from
    // skipping the call.
    EXPECT_EQ(p.count("/client/selection-policy"), 1u);
    EXPECT_EQ(p.data().selection_policy, data.selection_policy);
    EXPECT_EQ(p.data().selection_policy_at, data.selection_policy_at);
    EXPECT_FALSE(load_selection_policy(*p.engine).has_value());  // the stored one does not read
  }
}

TEST(HintRefresh, PathPerNetworkType) {
  EXPECT_EQ(selection_hint_path(store::NetworkType::kCellular),
            "/client/selection-hint?network=CELLULAR&autoTransport=1");
  EXPECT_EQ(selection_hint_path(store::NetworkType::kWifi), "/client/selection-hint?network=WIFI");

  PolicyBed p;
  p.service.on("GET", "/client/selection-hint?network=CELLULAR&autoTransport=1",
               FakeReply::with(200, hint_doc("CELLULAR", kStart).dump()));
  p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kCellular));
  EXPECT_EQ(p.data().selection_hints.at("CELLULAR"), hint_doc("CELLULAR", kStart));
  // Hint and time are both filed under the type's name, the same text that the path carries.
  EXPECT_EQ(p.data().selection_hint_at.at("CELLULAR"), kStart);
}

TEST(HintRefresh, HeaderNamesTheHysteria2FirstNodes) {
  struct Case {
    const char* name;
    std::optional<std::string> header;
    std::vector<std::string> want;
    std::optional<std::string> want_network;
  };
  const Case cases[] = {
      {"accepted ids in order, spaces trimmed", " ru-msk-4 ,x, ru-msk-1", {"ru-msk-4", "ru-msk-1"}, "CELLULAR"},
      {"no accepted id: an empty list replaces the old", "ru-spb-1", {}, "CELLULAR"},
      {"no header: the old list stays", std::nullopt, {"old"}, "WIFI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::StoreData data;
    data.hysteria2_first = {"old"};
    // Differs from kStart by 5 ms, so the last check can tell a rewritten time from a kept one.
    data.hysteria2_first_at = kStart - 5;
    data.hysteria2_first_network = "WIFI";
    PolicyBed p{data};
    FakeReply reply = FakeReply::with(200, hint_doc("CELLULAR", kStart).dump());
    // The case without a header value sends a reply that lacks the header, not one with an empty
    // value.
    if (c.header) reply.headers = {{"zorv-auto-hysteria2-first", *c.header}};
    p.service.on("GET", "/client/selection-hint?network=CELLULAR&autoTransport=1", reply);
    p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kCellular));
    const store::StoreData stored = p.data();
    EXPECT_EQ(stored.hysteria2_first, c.want);
    EXPECT_EQ(stored.hysteria2_first_network, c.want_network);
    // The time moves whenever the header is present, even if it names no accepted id and the list
    // becomes empty.
    EXPECT_EQ(stored.hysteria2_first_at, c.header ? kStart : kStart - 5);
  }
}

TEST(HintRefresh, EachNetworkTypeHasItsOwnFreshness) {
  PolicyBed p;
  p.service.on("GET", "/client/selection-hint?network=WIFI", FakeReply::with(200, hint_doc("WIFI", kStart).dump()));
  p.service.on("GET", "/client/selection-hint?network=ETHERNET",
               FakeReply::with(200, hint_doc("ETHERNET", kStart).dump()));
  p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kWifi));
  p.bed.clock().set_ms(kStart + 30'000);
  p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kWifi));  // 30 s: not due
  // ETHERNET has no stored time yet, so it is asked although WIFI was refreshed 30 s ago; its hint
  // runs until kStart + 60,000 and still reads.
  p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kEthernet));
  EXPECT_EQ(p.count("/client/selection-hint?network=WIFI"), 1u);
  EXPECT_EQ(p.count("/client/selection-hint?network=ETHERNET"), 1u);
  const store::StoreData stored = p.data();
  EXPECT_EQ(stored.selection_hints.size(), 2u);
  // The run that was not due left the time alone; a new stamp would read kStart + 30,000.
  EXPECT_EQ(stored.selection_hint_at.at("WIFI"), kStart);
}

TEST(HintRefresh, AHintThatDoesNotReadIsNotStored) {
  PolicyBed p;
  p.service.on("GET", "/client/selection-hint?network=WIFI",
               FakeReply::with(200, hint_doc("CELLULAR", kStart).dump()));  // another network's hint
  p.bed.run(refresh_selection_hint(*p.engine, store::NetworkType::kWifi));
  EXPECT_TRUE(p.data().selection_hints.empty());
  // No time is stored for a refused hint, so the type stays due.
  EXPECT_TRUE(p.data().selection_hint_at.empty());
}

}  // namespace
}  // namespace zorv::engine
